// Torvani: flicker-free animation by drawing on a hidden page.
//
// Every idle moment the program composes one frame on an 800 x 475 page that is not on screen
// (two backgrounds scrolling as one endless strip, and up to ten colour-keyed sprites crossing
// it) and copies the finished page to the window in one block transfer. Checking the box puts
// the page itself in view instead: the window then erases and repaints it after every frame,
// which shows the flicker the hidden page avoids. The pictures are read from the current folder:
// BG1.bmp, BG2.bmp, UnitR.bmp and UnitL.bmp. --vsync shows one frame per screen refresh.
#include "app/CommandLine.h"
#include "platform/Forms.h"
#include "ui/Unit2.h"

int main(int argc, char** argv)
{
    const TCommandLine line = ParseCommandLine(argc, argv);
    if (line.Action != TCommandLine::Run)
        return Answer(line);
    try {
        Application->Initialize();
        Application->SetTitle("Торвани");
        Application->SetPaced(line.VSync);
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(&e);
    } catch (...) {
        try {
            throw Exception("");
        } catch (const Exception& e) {
            Application->ShowException(&e);
        }
    }
    return 0;
}
