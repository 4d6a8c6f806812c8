#include "app/Entry.h"

#include "signal/TForm1.h"

int RunShingo(classlib::TApplication& Application) {
    try {
        Application.Initialize();
        Application.CreateForm(Form1);
        Application.Run();
    } catch (const classlib::Exception& error) {
        Application.ShowException(error);
    }
    return 0;
}
