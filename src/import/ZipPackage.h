#pragma once
// A zip package (.xlsx, .ods, .docx, .odt) read from a file or from memory, each part
// handed out as a stream that stops with an error past kMaxEntryBytes, and XML parts
// read by a reader that refuses document type declarations (and so every entity).

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>

class QuaZip;
class QuaZipFile;

class ZipPackage {
public:
    // The package over a device that stays alive as long as the package.
    explicit ZipPackage(QIODevice* device);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool isOpen() const { return open_; }
    bool contains(const QString& name) const;
    // A whole small part (up to kMaxEntryBytes); empty with ok false when missing or over.
    QByteArray read(const QString& name, bool* ok);
    // A part as a stream; nullptr when it is missing. One stream at a time.
    QIODevice* stream(const QString& name);
    // Whether the last stream stopped at the size limit.
    bool overLimit() const;

private:
    std::unique_ptr<QuaZip> zip_;
    std::unique_ptr<QIODevice> current_;
    QStringList names_;
    bool open_ = false;
};

// Whether data starts like a zip archive.
bool LooksLikeZip(const QByteArray& head);

// Reads on to the next start element, end element or text; false at the end, on an
// error, or at a document type declaration (which the reader reports as its error).
bool NextXmlToken(QXmlStreamReader& xml);
// An attribute's value by its local name, whatever its namespace prefix; empty if none.
QStringView XmlAttr(const QXmlStreamAttributes& attrs, QLatin1String localName);
// What the Open Document mark the reader stands on adds to a text: a line break before
// every paragraph (<p>, <h>) but the first (*paragraphs counts them), <s c="n"/> n
// blanks (1 to 1000), <tab/> and <line-break/> themselves; other elements nothing.
void AppendOpenDocumentMark(const QXmlStreamReader& xml, QString* text, int* paragraphs);

// How ElementText reads an element's text.
struct XmlTextRules {
    QStringList skip;           // elements (local names) left out with all they hold
    bool openDocument = false;  // Open Document marks read (AppendOpenDocumentMark)
    // Reading stops, with *tooLong set, once the text passes this many characters;
    // negative: no limit but the part's own.
    qsizetype maxChars = -1;
    // Applied to each run of characters between two marks (an escape the format
    // defines for the text of one element); nullptr: the text as it stands.
    QString (*decode)(QStringView run) = nullptr;
};

// The text of every descendant of the current element up to its end, read by the
// rules; empty when it stops at the limit.
QString ElementText(QXmlStreamReader& xml, const XmlTextRules& rules, bool* tooLong = nullptr);
// The text of every descendant of the current element up to its end, elements
// named in `skip` (local names) left out.
QString ElementText(QXmlStreamReader& xml, const QStringList& skip = {});
