// How the message loop reports a failure, for the places that catch on its behalf (event
// handlers that FLTK calls from inside its own dispatch).
#pragma once

// Call from inside a catch block. EAbort is dropped, an Exception is shown in the exception box,
// anything else is shown as an Exception with an empty message.
void ReportCurrentException();
