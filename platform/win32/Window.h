// The form's window on Win32.
#pragma once

#include <memory>

#include "platform/WindowSystem.h"

std::unique_ptr<TNativeWindow> MakeWin32Window(TForm& form, TFormWindow& owner);
