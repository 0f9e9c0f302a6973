// The start-up every target shares: the QCoreApplication the Qt readers need, and the services
// that go through the network pointed at the fake server on 127.0.0.1.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Velmora::Fuzz::startQt(argc, argv);
    Velmora::Fuzz::pointServicesAtServer();
    return 0;
}
