// Placeholder until the FLTK message loop lands.
#include "platform/Forms.h"

void TApplication::Run() { throw EOutOfResources("No display support yet"); }
void TApplication::ProcessMessages() {}
void TApplication::ShowException(const Exception*) {}
