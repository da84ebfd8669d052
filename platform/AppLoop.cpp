#include "platform/AppLoop.h"

#include <FL/Fl.H>

#include "platform/ExceptionBox.h"
#include "platform/Forms.h"

void ReportCurrentException()
{
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        Application->ShowException(&e);
    } catch (...) {
        const Exception e("");
        Application->ShowException(&e);
    }
}

// Handles what is pending; when nothing is, one idle step. The idle handler is not registered
// with Fl::add_idle, which would also run it inside the exception box's loop.
void TApplication::Run()
{
    if (mainForm_ == nullptr)
        return;
    mainForm_->Show();
    while (!terminated_) {
        ProcessMessages();
        if (terminated_)
            break;
        bool done = true;
        try {
            Idle(done);
        } catch (...) {
            ReportCurrentException();
        }
        if (done && !terminated_) {
            try {
                Fl::wait();
            } catch (...) {
                ReportCurrentException();
            }
        }
    }
}

void TApplication::ProcessMessages()
{
    try {
        Fl::check();
    } catch (...) {
        ReportCurrentException();
    }
}

void TApplication::ShowException(const Exception* e)
{
    ShowExceptionBox(title_, ExceptionBoxText(e != nullptr ? e->Message() : std::string()));
}
