#include "Support/CoreDumps.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that holds a secret and then dies by a signal whose default is a core dump, with no limit
// on the core's size, in `folder`. True when the kernel wrote a core for it.
bool childDumpsCore(const QString &folder, bool guarded)
{
    // Nothing that allocates runs in the child of this threaded process.
    const QByteArray where = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(where.constData()) != 0)
            ::_exit(3);
        if (guarded && !Velmora::Support::keepSecretsOutOfCoreDumps())
            ::_exit(4);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        volatile char secret[64];
        std::strcpy(const_cast<char *>(secret), "sk-ant-test-0123456789abcdef");
        ::signal(SIGQUIT, SIG_DFL);
        ::raise(SIGQUIT);
        ::_exit(5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    return WIFSIGNALED(status) && WCOREDUMP(status);
}

TEST(CoreDumpsTest, aGuardedProcessLeavesNoCoreWithItsSecrets)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const rlimit limit = [] {
        rlimit current{};
        ::getrlimit(RLIMIT_CORE, &current);
        return current;
    }();
    // Without the guard the same child dumps core here, unless this system allows no core at all.
    const bool unguardedDumps = childDumpsCore(folder.path(), false);
    if (!unguardedDumps)
        std::printf("this system writes no core for the unguarded child either (core limit %llu)\n",
                    static_cast<unsigned long long>(limit.rlim_max));
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        QFile::remove(QDir(folder.path()).filePath(name));

    EXPECT_FALSE(childDumpsCore(folder.path(), true));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
