// The main window: the hidden page, the check box that puts the page in view, and the idle
// handler that composes and presents one frame at a time.
#pragma once

#include "platform/Forms.h"

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;

    TImage DrawImage;
    TApplicationEvents ApplicationEvents1;
    TCheckBox CheckBox1;

    void ApplicationEvents1Idle(TObject* Sender, bool& Done);
    void FormDestroy(TObject* Sender);
    void FormCreate(TObject* Sender);
    void CheckBox1Click(TObject* Sender);

private:
    void InitializeComponents();
};

extern TForm1* Form1;
