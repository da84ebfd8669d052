#include "platform/KeptException.h"

#include <exception>

namespace {

std::exception_ptr keptException;

} // namespace

void KeepException()
{
    if (!keptException)
        keptException = std::current_exception();
}

void RethrowKeptException()
{
    if (keptException) {
        std::exception_ptr kept = keptException;
        keptException = nullptr;
        std::rethrow_exception(kept);
    }
}
