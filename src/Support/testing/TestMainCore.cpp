#include "TestMain.h"

// Test programs without widgets still need an event loop for coroutines and sockets.
int main(int argc, char **argv)
{
    return Velmora::Support::runTests<QCoreApplication>(argc, argv);
}
