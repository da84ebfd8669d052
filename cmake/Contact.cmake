# Where the project is published and who answers for it: named by the Debian package, the
# AppStream entry and the copyright file that goes with every form the programs are handed out in.
set(TORVANI_HOMEPAGE "https://github.com/torvani/torvani" CACHE STRING "The project's home page")
set(TORVANI_MAINTAINER "Torvani developers <torvani@users.noreply.github.com>"
    CACHE STRING "The package's maintainer")
# Who publishes the programs, as the Debian package, Apps & features and the Windows programs'
# version resource name it.
set(TORVANI_PUBLISHER "The Torvani developers")
