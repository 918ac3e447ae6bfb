#pragma once
// What every test can lean on. The shared test main gives each test a fresh
// temporary program folder with its own settings file, removed after the test.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The current test's program folder (also what ProgramFolder() returns).
QString TestFolder();

// A path inside the current test's program folder.
QString TestFile(const QString& relativePath);

// Writes a file (creating its folders) and returns its full path; a relative path
// is taken inside the test folder.
QString WriteTestFile(const QString& path, const QByteArray& content);

// The temporaries of saves ("tessora-<process>-<n>.part") in folder.
QStringList TemporariesIn(const QString& folder);

// Lets the event loop run queued work (deferred deletes, posted events) once.
void ProcessEvents();

// Sets or unsets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QString>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> saved_;
};

#include <ostream>
// Readable Qt values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
