// A window system's dispatch calls our handlers, and an exception must not unwind through its
// code. Call KeepException from the catch block there, and RethrowKeptException once the
// window system's dispatch has returned to the message loop, which reports it then as any other.
// The first exception kept wins; later ones, raised while it waits, are dropped.
#pragma once

void KeepException();
void RethrowKeptException();
