/*
 * Opens a zip package through QuaZip and hands out one entry at a time as a read-only device
 * capped at kMaxEntryBytes; each stream() call, and the destructor, first drops the entry handed
 * out before. read() drains an entry into memory and fails once the cap is crossed. The XML
 * helpers walk a QXmlStreamReader, stopping at any DTD or entity reference, and ElementText
 * gathers an element's text, skipping listed subtrees and optionally turning OpenDocument marks
 * into spaces, tabs and newlines.
 */
#include "import/ZipPackage.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "import/TableGrid.h"

namespace {

// A part of the package that reads no further than the limit, whatever its header says.
class CappedEntry : public QIODevice {
public:
    CappedEntry(QuaZip* zip, qint64 limit) : file_(zip), limit_(limit) {}
    bool openEntry() {
        if (!file_.open(QIODevice::ReadOnly)) return false;
        return QIODevice::open(QIODevice::ReadOnly);
    }
    bool overLimit() const { return over_; }
    bool isSequential() const override { return true; }
    void close() override {
        file_.close();
        QIODevice::close();
    }

protected:
    // The limit is checked after reading, so the read that crosses it returns -1 and so does every
    // later call; with limit 100, reads of 64 then 64 give 64 then -1.
    qint64 readData(char* data, qint64 maxSize) override {
        if (over_) return -1;
        const qint64 n = file_.read(data, maxSize);
        if (n < 0) return -1;
        read_ += n;
        if (read_ > limit_) {
            over_ = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QuaZipFile file_;
    qint64 limit_;
    qint64 read_ = 0;
    bool over_ = false;
};

}  // namespace

// If the archive fails to open, names_ stays empty, so contains() is false and stream() returns
// null.
ZipPackage::ZipPackage(QIODevice* device) : zip_(std::make_unique<QuaZip>(device)) {
    open_ = zip_->open(QuaZip::mdUnzip);
    if (open_) names_ = zip_->getFileNameList();
}

ZipPackage::~ZipPackage() {
    // The entry goes first because its QuaZipFile reads through zip_.
    current_.reset();
    if (open_) zip_->close();
}

bool ZipPackage::contains(const QString& name) const {
    for (const QString& n : names_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QIODevice* ZipPackage::stream(const QString& name) {
    // Destroying the previous entry here leaves any pointer returned earlier dangling.
    current_.reset();
    if (!open_ || !zip_->setCurrentFile(name, QuaZip::csInsensitive)) return nullptr;
    auto entry = std::make_unique<CappedEntry>(zip_.get(), kMaxEntryBytes);
    if (!entry->openEntry()) return nullptr;
    current_ = std::move(entry);
    return current_.get();
}

bool ZipPackage::overLimit() const {
    // Refers only to the entry most recently opened by stream().
    auto* entry = dynamic_cast<CappedEntry*>(current_.get());
    return entry && entry->overLimit();
}

QByteArray ZipPackage::read(const QString& name, bool* ok) {
    *ok = false;
    QIODevice* dev = stream(name);
    if (!dev) return {};
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const qint64 n = dev->read(buffer, sizeof buffer);
        // A read error, or crossing the cap, gives an empty array with ok still false.
        if (n < 0) return {};
        if (n == 0) break;
        all.append(buffer, int(n));
    }
    *ok = !overLimit();
    return *ok ? all : QByteArray();
}

bool LooksLikeZip(const QByteArray& head) { return head.startsWith("PK\x03\x04"); }

// Comments, processing instructions and other tokens are passed over; false means end of document
// or an error.
bool NextXmlToken(QXmlStreamReader& xml) {
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                xml.raiseError(QStringLiteral("document type declarations are not read"));
                return false;
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::Characters:
                return true;
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
        }
    }
    return false;
}

QStringView XmlAttr(const QXmlStreamAttributes& attrs, QLatin1String localName) {
    for (const QXmlStreamAttribute& a : attrs)
        if (a.name() == localName) return a.value();
    return {};
}

void AppendOpenDocumentMark(const QXmlStreamReader& xml, QString* text, int* paragraphs) {
    const QStringView name = xml.name();
    if (name == QLatin1String("p") || name == QLatin1String("h")) {
        // The newline goes between paragraphs: the first adds nothing, the second adds one.
        if ((*paragraphs)++ > 0) *text += QLatin1Char('\n');
    } else if (name == QLatin1String("s")) {
        // A missing or non-numeric count reads as 0 and becomes one space; c="5000" gives 1000.
        const int n = XmlAttr(xml.attributes(), QLatin1String("c")).toInt();
        *text += QString(qBound(1, n, 1000), QLatin1Char(' '));
    } else if (name == QLatin1String("tab")) {
        *text += QLatin1Char('\t');
    } else if (name == QLatin1String("line-break")) {
        *text += QLatin1Char('\n');
    }
}

QString ElementText(QXmlStreamReader& xml, const XmlTextRules& rules, bool* tooLong) {
    QString text;
    QString run;  // characters since the last mark, decoded as a whole
    const auto flush = [&] {
        if (run.isEmpty()) return;
        text += rules.decode ? rules.decode(run) : run;
        run.clear();
    };
    // Expects the reader on the element's start; the end element met at depth 0 is that element
    // closing, which ends the loop.
    int depth = 0;
    int paragraphs = 0;
    int skipping = 0;
    while (NextXmlToken(xml)) {
        if (xml.isStartElement()) {
            flush();
            ++depth;
            const QStringView name = xml.name();
            // Every element nested in a skipped one counts too, so skipping falls back to 0 only
            // at the skipped element's own end.
            if (skipping || rules.skip.contains(name.toString())) {
                ++skipping;
                continue;
            }
            if (rules.openDocument) AppendOpenDocumentMark(xml, &text, &paragraphs);
        } else if (xml.isEndElement()) {
            flush();
            if (depth == 0) break;
            --depth;
            if (skipping) --skipping;
        } else if (xml.isCharacters() && !skipping) {
            run += xml.text();
        }
        // A negative maxChars means no limit; past it the result is empty, and *tooLong is set
        // only when given.
        if (rules.maxChars >= 0 && text.size() + run.size() > rules.maxChars) {
            if (tooLong) *tooLong = true;
            return QString();
        }
    }
    flush();
    return text;
}

QString ElementText(QXmlStreamReader& xml, const QStringList& skip) {
    // No decoding, no OpenDocument marks and no length limit.
    return ElementText(xml, XmlTextRules{skip, false, -1, nullptr});
}
