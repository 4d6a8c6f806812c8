/*
 * Publishes the forms, creates the main window and runs the loop under a single try block.
 */
#include "app/Entry.h"

#include "classlib/accessibility/AccessibleWindow.h"
#include "signal/TForm1.h"

int RunShingo(classlib::TApplication& Application) {
    try {
        // Screen readers see every window the program opens.
        classlib::accessibility::PublishForms(Application);
        Application.Initialize();
        Application.CreateForm(Form1);
        Application.Run();
    } catch (const classlib::Exception& error) {
        // Exceptions outside the classlib::Exception family pass on to the caller.
        Application.ShowException(error);
    }
    return 0;
}
