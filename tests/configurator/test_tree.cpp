/*
 * Builds a throwaway installed tree under a QTemporaryDir and gives tests byte-level access to
 * files named relative to its root, plus helpers for account-file contents and expected password
 * digests. The constructor writes the three account files empty, so a fresh window finds them
 * present but with no accounts. Open failures are swallowed: Read returns an empty array and Write
 * writes nothing, so a missing file reads the same as an empty one.
 */
#include "test_tree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessor::conf::test {

TTestTree::TTestTree() {
    MakeDir(QStringLiteral("bin"));
    MakeDir(QStringLiteral("etc"));
    MakeDir(QStringLiteral("home"));
    WriteAccounts({}, {}, {});
}

void TTestTree::Write(const QString& relative, const QByteArray& bytes) const {
    QFile file(Path(relative));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

QByteArray TTestTree::Read(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TTestTree::Exists(const QString& relative) const { return QFileInfo::exists(Path(relative)); }

void TTestTree::MakeDir(const QString& relative) const { QDir().mkpath(Path(relative)); }

void TTestTree::WriteAccounts(const QList<QByteArray>& users, const QList<QByteArray>& folders,
                              const QList<QByteArray>& digests) const {
    Write(QStringLiteral("etc/users.ini"), CrLfLines(users));
    Write(QStringLiteral("etc/folders.ini"), CrLfLines(folders));
    Write(QStringLiteral("etc/pas.ini"), CrLfLines(digests));
}

QByteArray CrLfLines(const QList<QByteArray>& lines) {
    QByteArray text;
    for (const QByteArray& line : lines) text += line + "\r\n";
    return text;
}

QByteArray ReferenceDigest(const QByteArray& password) {
    const auto md5 = [](const QByteArray& x) {
        return QCryptographicHash::hash(x, QCryptographicHash::Md5).toHex().toUpper();
    };
    const auto sha1 = [](const QByteArray& x) {
        return QCryptographicHash::hash(x, QCryptographicHash::Sha1).toHex().toUpper();
    };
    // Every hash is taken over the uppercase hex text of the previous one, not raw bytes. Each
    // round is sha1 over md5, so a round's output is always 40 hex characters; four stages of ten
    // rounds are chained, mixing the password back in before and after the hash, and a final sha1
    // closes the chain.
    const auto rounds = [&](QByteArray h) {
        for (int i = 0; i < 10; ++i) h = sha1(md5(h));
        return h;
    };
    QByteArray h = rounds(md5(password));
    h = rounds(sha1(h));
    h = rounds(md5(h + password));
    h = rounds(sha1(password + h));
    return sha1(h);
}

}  // namespace tessor::conf::test
