/*
 * Turns text and CSV source bytes into the texts the import stores and checks. DecodeImportText
 * reads the bytes as UTF-8 and falls back to Windows-1251 through iconv. SplitImportLines cuts the
 * decoded text into lines, and Translation_line_in_words splits a CSV line into fields. SourceText
 * and HasUnsafeSourceCharacter shape and check a single cell's text; a note's line breaks count as
 * part of it. The functions share no state.
 */
#include "import/ImportText.h"

#include <iconv.h>

#include <QStringDecoder>
#include <cerrno>

#include "db/TextRules.h"
#include "platform/Controls.h"

bool IsNoteField(const QString& field) {
    return field.compare(QLatin1String("MEMO"), Qt::CaseInsensitive) == 0;
}

QString SourceText(const QString& text, bool note) {
    return TrimmedText(note ? text : JoinedLine(text));
}

bool HasUnsafeSourceCharacter(const QString& text, bool note) {
    // Only a note that holds line breaks has its CR and LF dropped before the check, so they are
    // never counted as unsafe; any other text is checked as given.
    if (!note || (!text.contains(u'\r') && !text.contains(u'\n'))) return HasUnsafeCharacter(text);
    QString lines = text;
    lines.remove(u'\r');
    lines.remove(u'\n');
    return HasUnsafeCharacter(lines);
}

QString DecodeImportText(const QByteArray& bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(data);
        if (!utf8.hasError()) return text;
    }
    // Windows-1251 through iconv: one byte is one character, so the output is known.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    // Without a converter, Latin-1 still yields one character per byte, so no byte is lost.
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(data);
    // Each Windows-1251 byte becomes at most three UTF-8 bytes, so 10 input bytes need at most 34
    // with the margin; the output can never run out of room.
    QByteArray out(data.size() * 3 + 4, Qt::Uninitialized);
    char* in = data.data();
    size_t inLeft = size_t(data.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1)) break;
        // An unconvertible byte is stepped over so the loop goes on; any other failure ends it
        // with the text converted so far.
        if (errno == EILSEQ || errno == EINVAL) {
            // 0x98 has no character in this code page: a question mark stands for it.
            ++in;
            --inLeft;
            if (outLeft > 0) {
                *outPtr++ = '?';
                --outLeft;
            }
        } else {
            break;
        }
    }
    iconv_close(cd);
    out.truncate(int(outPtr - out.data()));
    return QString::fromUtf8(out);
}

QStringList SplitImportLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines << text.mid(start, i - start);
            // A CR directly followed by LF is one break: "a\r\nb" gives "a" and "b", not an empty
            // line between them.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            start = i + 1;
        }
    }
    // A text ending in a break adds no empty last line: "a\n" gives only "a".
    if (start < n) lines << text.mid(start);
    return lines;
}

int Translation_line_in_words(const QString& line, QStringList* words) {
    words->clear();
    int index = 0;
    QString field;
    const qsizetype n = line.size();
    qsizetype i = 0;
    // Fields past the 21st are dropped here, but index still counts them.
    auto store = [&] {
        if (index < kCsvMaxWords) *words << field;
        field.clear();
    };
    for (;;) {
        // The start of a field: a quote after blanks opens a quoted field.
        qsizetype j = i;
        while (j < n && line.at(j) == QLatin1Char(' ')) ++j;
        if (j < n && line.at(j) == QLatin1Char('"')) {
            i = j + 1;
            while (i < n) {
                const QChar c = line.at(i);
                if (c == QLatin1Char('"')) {
                    if (i + 1 < n && line.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += c;
                ++i;
            }
        }
        // The rest of the field up to the next separator, as it stands.
        while (i < n && line.at(i) != QLatin1Char(',') && line.at(i) != QLatin1Char(';'))
            field += line.at(i++);
        store();
        // An empty line gives one empty field and returns 0; a trailing separator adds a final
        // empty field.
        if (i >= n) break;
        ++i;  // past the separator
        ++index;
    }
    return index;
}
