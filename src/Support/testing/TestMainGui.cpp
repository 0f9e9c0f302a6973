/*
 * Runs the tests under a QApplication, which widgets require.
 */
#include "TestMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    return Velmora::Support::runTests<QApplication>(argc, argv);
}
