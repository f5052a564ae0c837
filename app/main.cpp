#include <unistd.h>

#include <cstdio>

#include "app/ClientApp.h"
#include "interface/SoundStarter.h"

int main(int argc, char** argv)
{
    int exitCode = 0;
    {
        CClientApp app;
        exitCode = app.InitInstance(argc, argv);
    }
    // A sound library start left behind (an audio server that never answered) is still inside
    // the library: its teardown at exit would run beside that thread, so the process ends here.
    if (CSoundStarter::RunningStarts() > 0)
    {
        std::fflush(nullptr);
        _exit(exitCode);
    }
    return exitCode;
}
