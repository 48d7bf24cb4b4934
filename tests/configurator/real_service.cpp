/*
 * Runs the built service program for end-to-end tests inside a test folder tree. Prepare copies
 * the program in, writes two accounts and a bounds.ini with a free port, points the manager-folder
 * environment variable at the tree, and registers the service. It returns an empty string on
 * success, or a reason. StartChild runs the copy. The destructor stops the child, then ends any
 * other process running the same copy.
 */
#include "real_service.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "raw_client.h"

namespace tessor::conf::test {

TRealService::TRealService(const TTestTree& tree) : tree_(tree) {}

TRealService::~TRealService() {
    // The child is asked to terminate first and gets 10 s; if it has not finished by then it is
    // killed and gets 5 s more.
    if (child_.state() != QProcess::NotRunning) {
        child_.terminate();
        if (!child_.waitForFinished(10000)) {
            child_.kill();
            child_.waitForFinished(5000);
        }
    }
    EndStrays();
}

QString TRealService::Program() const { return tree_.ExeDir() + QStringLiteral("/TessorFTPService"); }

QString TRealService::Prepare() {
    const QString built = QStringLiteral(TESSOR_SERVICE_PROGRAM);
    if (!QFileInfo(built).isExecutable()) return QStringLiteral("TessorFTPService is not built");
    for (const char* folder : {"tmp", "scm", "home/anna", "home/ivan"}) tree_.MakeDir(QString::fromLatin1(folder));
    // QFile::copy does not overwrite an existing file, so a second Prepare on the same tree fails
    // here.
    if (!QFile::copy(built, Program())) return QStringLiteral("cannot copy the service program");
    // Permissions are set from the built file so that the copy can be run.
    QFile::setPermissions(Program(), QFile::permissions(built));
    tree_.WriteAccounts({"anna", "ivan"}, {"anna", "ivan"}, {ReferenceDigest("a"), ReferenceDigest("i")});
    // The port is free only at this moment; another process could take it before the service binds
    // it.
    port_ = FreeLoopbackPort();
    if (port_ == 0) return QStringLiteral("no free port");
    tree_.Write(QStringLiteral("etc/bounds.ini"), "[MAIN]\r\nport=" + QByteArray::number(port_) + "\r\n");

    // The manager's folder is found through the environment, by this process
    // and by every service program it starts.
    qputenv("TESSORFTP_SCM_DIR", tree_.Path(QStringLiteral("scm")).toLocal8Bit());
    QProcess install;
    // The copied program registers itself with /install /silent. This runs after the environment
    // variable is set, so it uses the test manager folder.
    install.start(Program(), {QStringLiteral("/install"), QStringLiteral("/silent")});
    if (!install.waitForFinished(10000) || install.exitCode() != 0) {
        return QStringLiteral("the service cannot be registered");
    }
    return {};
}

void TRealService::StartChild() {
    // Merged channels send stdout and stderr down one stream.
    child_.setProcessChannelMode(QProcess::MergedChannels);
    child_.start(Program(), {});
}

void TRealService::EndStrays() {
    // Only processes whose program file is our own copy: nothing else is touched.
    const QString program = QFileInfo(Program()).canonicalFilePath();
    // canonicalFilePath is empty when the copy does not exist, for example when Prepare stopped
    // before copying, and then there is nothing to end.
    if (program.isEmpty()) return;
    const auto strays = [&] {
        QList<pid_t> pids;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            // Entries of /proc that are not numbers are skipped. A process is listed only when its
            // exe link points to this exact copy.
            if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == program) pids << pid;
        }
        return pids;
    };
    // SIGTERM goes to every match, then the list is checked every 50 ms for up to 10 s, and
    // whatever is still running gets SIGKILL.
    for (pid_t pid : strays()) ::kill(pid, SIGTERM);
    QDeadlineTimer deadline(10000);
    while (!strays().isEmpty() && !deadline.hasExpired()) QThread::msleep(50);
    for (pid_t pid : strays()) ::kill(pid, SIGKILL);
}

}  // namespace tessor::conf::test
