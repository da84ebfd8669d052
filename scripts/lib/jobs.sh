# Sourced by the commands that build, test or fuzz: how many jobs they run at once, JOBS or one a
# CPU, so that a shared machine can be left some.
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "${0##*/}: JOBS is a number of jobs from 1 up, not \"$jobs\"" >&2
    exit 2
fi
