#include "import/XlsWorkbook.h"

#include <QString>
#include <cstring>
#include <vector>

#include "import/TableGrid.h"

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoSector = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr int kMaxBiffRecord = 8224;  // the largest record a BIFF8 stream may hold
// Cells of all sheets together, as FreeXL sets them aside (16 bytes each): far more
// than any list a college keeps.
constexpr qint64 kMaxXlsCells = 4000000;

quint16 get16(const uchar* p) { return quint16(p[0] | p[1] << 8); }
quint32 get32(const uchar* p) { return quint32(get16(p)) | quint32(get16(p + 2)) << 16; }
void put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}

// A compound file (a small file system of fixed-size sectors chained by an allocation
// table) read as its format describes, every chain bounded by the table's length.
class Compound {
public:
    explicit Compound(const QByteArray& file)
        : data_(reinterpret_cast<const uchar*>(file.constData())), size_(file.size()) {}

    bool readHeader() {
        static const uchar kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (size_ < 512 || std::memcmp(data_, kSignature, 8) != 0) return false;
        const quint16 shift = get16(data_ + 0x1E);
        if ((shift != 9 && shift != 12) || get16(data_ + 0x20) != 6) return false;
        sectorSize_ = 1u << shift;
        const qint64 sectors = size_ / sectorSize_;
        // The allocation table's sectors: the first 109 listed in the header, the rest
        // in a chain of list sectors whose last entry points to the next.
        const quint32 fatSectors = get32(data_ + 0x2C);
        if (fatSectors > sectors) return false;
        std::vector<quint32> fatList;
        for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(get32(data_ + 0x4C + i * 4));
        quint32 listSector = get32(data_ + 0x44);
        const quint32 perList = sectorSize_ / 4 - 1;
        for (qint64 hops = 0; fatList.size() < fatSectors; ++hops) {
            const uchar* s = sector(listSector);
            if (!s || hops > sectors) return false;
            for (quint32 i = 0; i < perList && fatList.size() < fatSectors; ++i)
                fatList.push_back(get32(s + i * 4));
            listSector = get32(s + perList * 4);
        }
        for (quint32 n : fatList) {
            const uchar* s = sector(n);
            if (!s) return false;
            for (quint32 i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(get32(s + i * 4));
        }
        return true;
    }

    // The bytes of a chain of sectors, at most `limit` of them (-1: to the chain's end).
    bool readChain(quint32 start, qint64 limit, QByteArray* out) const {
        out->clear();
        quint32 n = start;
        // A chain visits no sector twice: one longer than the file has sectors loops.
        const qint64 maxHops = size_ / sectorSize_;
        for (qint64 hops = 0; n != kEndOfChain && limit != 0; ++hops, --limit) {
            if (n >= fat_.size() || hops >= maxHops) return false;
            const qint64 at = (qint64(n) + 1) * sectorSize_;
            if (at >= size_) return false;
            // A last sector cut short by the writer reads as far as the file goes.
            out->append(reinterpret_cast<const char*>(data_ + at),
                        qsizetype(qMin<qint64>(sectorSize_, size_ - at)));
            n = fat_[n];
        }
        return true;
    }

    quint32 sectorSize() const { return sectorSize_; }
    const uchar* header() const { return data_; }

private:
    const uchar* sector(quint32 n) const {
        const qint64 at = (qint64(n) + 1) * sectorSize_;
        return at + sectorSize_ <= size_ ? data_ + at : nullptr;
    }

    const uchar* data_;
    qint64 size_;
    quint32 sectorSize_ = 512;
    std::vector<quint32> fat_;
};

struct DirEntry {
    QString name;
    int type = 0;
    quint32 start = 0;
    quint64 size = 0;
};

// FreeXL's reading of the shared-string table, step by step, refusing each read it
// would make outside the record in hand. It takes a string whose characters run into
// the next CONTINUE record (which restarts with a flags byte) only if they all end
// there, and it carries a skip that runs past a record's end over to the next record.
class SharedStringWalk {
public:
    bool record(const uchar* r, qint64 n) {
        qint64 p = 0;
        if (!started_) {
            if (n < 8) return false;
            count_ = get32(r + 4);
            if (count_ > 0x100000) return false;  // FreeXL refuses such a table itself
            started_ = true;
            p = 8;
        } else if (pendingLength_ > 0) {
            // The rest of a string begun in the previous record.
            if (n < 1) return false;
            const qint64 rest = qint64(pendingLength_ - pendingDone_) * ((r[0] & 1) ? 2 : 1);
            if (1 + rest > n) return false;
            p = 1 + rest + qint64(pendingSkip_);
            pendingSkip_ = p >= n ? quint32(p - n) : 0;
            carrySkip_ = 0;
            pendingLength_ = pendingDone_ = 0;
            ++index_;
        }
        for (; index_ < count_; ++index_) {
            // The end of the record, as FreeXL sees it: the low 32 bits of the position.
            if (p >= n) return (quint64(p) & 0xFFFFFFFFu) >= quint64(n);
            p += carrySkip_;
            if (p + 3 > n) return false;
            const quint16 length = get16(r + p);
            const uchar flags = r[p + 2];
            p += 3;
            quint32 skip = 0;
            if (flags & 0x08) {  // rich-text runs, four bytes each
                if (p + 2 > n) return false;
                skip += quint32(get16(r + p)) * 4;
                p += 2;
            }
            if (flags & 0x04) {  // extended (phonetic) data
                if (p + 4 > n) return false;
                skip += get32(r + p);
                p += 4;
            }
            pendingSkip_ = skip;
            carrySkip_ = 0;
            const qint64 required = qint64(length) * ((flags & 0x01) ? 2 : 1);
            if (required > n - p) {
                pendingLength_ = length;
                pendingDone_ = quint32((flags & 0x01) ? (n - p) / 2 : n - p);
                return true;
            }
            p += required + qint64(skip);
            carrySkip_ = p >= n ? quint32(p - n) : 0;
            pendingSkip_ = 0;
        }
        return true;
    }

private:
    bool started_ = false;
    quint32 count_ = 0;
    quint32 index_ = 0;
    quint32 pendingLength_ = 0;  // characters of a string continued in the next record
    quint32 pendingDone_ = 0;    // of them already read
    quint32 pendingSkip_ = 0;    // its runs and extended data
    quint32 carrySkip_ = 0;      // bytes to skip at the start of the next record
};

// The cells FreeXL allocates for the sheets: for each, the rows and columns its
// DIMENSION record claims or its cells reach (FreeXL multiplies them in 32 bits).
class SheetArea {
public:
    bool claim(quint32 rows, quint32 columns) {
        // BIFF8 sheets hold at most 65536 rows and 256 columns.
        if (rows > 65536 || columns > 256) return false;
        rows_ = qMax(rows_, rows);
        columns_ = qMax(columns_, columns);
        return true;
    }
    void nextSheet() {
        total_ += qint64(rows_) * columns_;
        rows_ = columns_ = 0;
    }
    qint64 total() const { return total_; }

private:
    quint32 rows_ = 0;
    quint32 columns_ = 0;
    qint64 total_ = 0;
};

bool isCellRecord(quint16 type) {
    switch (type) {
        case 0x0006:  // FORMULA
        case 0x00BD:  // MULRK
        case 0x00BE:  // MULBLANK
        case 0x00D6:  // RSTRING
        case 0x00FD:  // LABELSST
        case 0x0201:  // BLANK
        case 0x0203:  // NUMBER
        case 0x0204:  // LABEL
        case 0x0205:  // BOOLERR
        case 0x027E:  // RK
            return true;
        default:
            return false;
    }
}

}  // namespace

XlsStreamResult ReadXlsWorkbookStream(const QByteArray& file, QByteArray* stream) {
    stream->clear();
    Compound cf(file);
    if (!cf.readHeader()) return XlsStreamResult::Damaged;
    const uchar* header = cf.header();
    QByteArray dir;
    if (!cf.readChain(get32(header + 0x30), -1, &dir)) return XlsStreamResult::Damaged;
    std::vector<DirEntry> entries;
    for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
        const uchar* e = reinterpret_cast<const uchar*>(dir.constData()) + at;
        DirEntry entry;
        const quint16 nameBytes = get16(e + 0x40);
        if (nameBytes > 64) return XlsStreamResult::Damaged;
        for (int i = 0; i + 1 < nameBytes && get16(e + i) != 0; i += 2)
            entry.name += QChar(get16(e + i));
        entry.type = e[0x42];
        entry.start = get32(e + 0x74);
        entry.size = get32(e + 0x78);
        // Version 3 files keep only 32 bits of the size; version 4 files all 64.
        if (cf.sectorSize() == 4096) entry.size |= quint64(get32(e + 0x7C)) << 32;
        entries.push_back(entry);
    }
    if (entries.empty() || entries.front().type != 5) return XlsStreamResult::Damaged;
    const DirEntry* book = nullptr;
    for (const char* wanted : {"Workbook", "Book"}) {
        for (const DirEntry& e : entries) {
            if (e.type == 2 && e.name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0) {
                book = &e;
                break;
            }
        }
        if (book) break;
    }
    if (!book) return XlsStreamResult::Damaged;
    if (book->size > quint64(kMaxEntryBytes)) return XlsStreamResult::TooLarge;
    const qint64 size = qint64(book->size);
    if (size < qint64(get32(header + 0x38))) {
        // A small stream lives in the mini stream: 64-byte sectors inside the root
        // entry's stream, chained by the mini allocation table.
        QByteArray miniFatBytes, mini;
        if (!cf.readChain(get32(header + 0x3C), -1, &miniFatBytes) ||
            !cf.readChain(entries.front().start, -1, &mini))
            return XlsStreamResult::Damaged;
        const qint64 miniSize = qMin<qint64>(mini.size(), qint64(entries.front().size));
        const uchar* miniFat = reinterpret_cast<const uchar*>(miniFatBytes.constData());
        const quint32 miniEntries = quint32(miniFatBytes.size() / 4);
        quint32 n = book->start;
        for (quint32 hops = 0; stream->size() < size; ++hops) {
            if (n >= miniEntries || hops >= miniEntries || qint64(n) * 64 + 64 > miniSize)
                return XlsStreamResult::Damaged;
            stream->append(mini.constData() + qsizetype(n) * 64, 64);
            n = get32(miniFat + n * 4);
        }
    } else {
        const qint64 sectors = (size + cf.sectorSize() - 1) / cf.sectorSize();
        if (!cf.readChain(book->start, sectors, stream) || stream->size() < size)
            return XlsStreamResult::Damaged;
    }
    stream->truncate(qsizetype(size));
    return XlsStreamResult::Ok;
}

XlsStreamResult CheckXlsRecords(const QByteArray& stream) {
    const uchar* d = reinterpret_cast<const uchar*>(stream.constData());
    const qint64 n = stream.size();
    SharedStringWalk strings;
    SheetArea area;
    bool biff8 = true;
    quint16 previous = 0;
    // Substreams open (a chart's sits inside its worksheet's) and the DIMENSION records
    // of the sheet itself: FreeXL sets a sheet's cells aside at each one and loses the
    // ones set aside before, and a sheet has one.
    int depth = 0;
    int dimensions = 0;
    qint64 pos = 0;
    for (; pos + 4 <= n;) {
        const quint16 type = get16(d + pos);
        const quint16 size = get16(d + pos + 2);
        if (type == 0 && size == 0) break;  // FreeXL reads this as the stream's end
        if (size > kMaxBiffRecord || pos + 4 + size > n) return XlsStreamResult::Damaged;
        const uchar* r = d + pos + 4;
        // The table is the SST record and the CONTINUE records right after it.
        if ((type == 0x00FC || (type == 0x003C && previous == 0x00FC)) && !strings.record(r, size))
            return XlsStreamResult::Damaged;
        if (type == 0x0809) {  // BOF: a new sheet (the version is the workbook's)
            if (size < 2) return XlsStreamResult::Damaged;
            if (pos == 0) biff8 = get16(r) == 0x0600;
            area.nextSheet();
            if (++depth == 1) dimensions = 0;
        } else if (type == 0x000A) {  // EOF of a substream
            if (depth > 0) --depth;
        } else if (type == 0x0200) {  // DIMENSION: one past the last row and column
            if (size < (biff8 ? 12 : 8)) return XlsStreamResult::Damaged;
            if (depth <= 1 && ++dimensions > 1) return XlsStreamResult::Damaged;
            if (!area.claim(biff8 ? get32(r + 4) : get16(r + 2), get16(r + (biff8 ? 10 : 6))))
                return XlsStreamResult::Damaged;
        } else if (isCellRecord(type)) {
            if (size < 6) return XlsStreamResult::Damaged;
            // MULRK and MULBLANK end with their last column.
            const quint16 lastColumn =
                type == 0x00BD || type == 0x00BE ? get16(r + size - 2) : get16(r + 2);
            if (!area.claim(quint32(get16(r)) + 1, quint32(qMax(get16(r + 2), lastColumn)) + 1))
                return XlsStreamResult::Damaged;
        }
        if (type != 0x003C) previous = type;
        pos += 4 + size;
    }
    if (pos + 4 > n)
        for (; pos < n; ++pos)
            if (d[pos] != 0) return XlsStreamResult::Damaged;  // a cut-off record
    area.nextSheet();
    return area.total() > kMaxXlsCells ? XlsStreamResult::TooLarge : XlsStreamResult::Ok;
}

QByteArray XlsCompoundFile(const QByteArray& stream) {
    // Version 4 (4096-byte sectors): the header sector, the allocation table, one
    // directory sector, then the stream. The stream ends with zeros, which FreeXL
    // takes for its end, and is longer than the mini stream's cut-off so that it is
    // read from ordinary sectors.
    constexpr quint32 kSector = 4096;
    QByteArray body = stream;
    body.append(QByteArray(4, '\0'));
    body.append(QByteArray((kSector - body.size() % kSector) % kSector, '\0'));
    if (body.size() < 2 * qsizetype(kSector)) body.append(QByteArray(kSector, '\0'));
    const quint32 streamSectors = quint32(body.size() / kSector);
    quint32 fatSectors = 1;
    while (fatSectors * (kSector / 4) < fatSectors + 1 + streamSectors) ++fatSectors;
    const quint32 dirSector = fatSectors;
    const quint32 first = fatSectors + 1;

    QByteArray header(kSector, '\0');
    const char signature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    std::memcpy(header.data(), signature, 8);
    put16(header, 0x18, 0x003E);
    put16(header, 0x1A, 0x0004);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 12);
    put16(header, 0x20, 6);
    put32(header, 0x28, 1);  // directory sectors
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, dirSector);
    put32(header, 0x38, 4096);  // mini stream cut-off
    put32(header, 0x3C, kEndOfChain);
    put32(header, 0x40, 0);
    put32(header, 0x44, kEndOfChain);
    put32(header, 0x48, 0);
    for (quint32 i = 0; i < 109; ++i) put32(header, 0x4C + i * 4, i < fatSectors ? i : kNoSector);

    QByteArray fat(qsizetype(fatSectors) * kSector, '\xFF');
    for (quint32 i = 0; i < fatSectors; ++i) put32(fat, i * 4, kFatSector);
    put32(fat, dirSector * 4, kEndOfChain);
    for (quint32 i = 0; i < streamSectors; ++i)
        put32(fat, (first + i) * 4, i + 1 == streamSectors ? kEndOfChain : first + i + 1);

    QByteArray dir(kSector, '\0');
    for (qsizetype at = 0; at < dir.size(); at += 128) {
        put32(dir, at + 0x44, kNoSector);
        put32(dir, at + 0x48, kNoSector);
        put32(dir, at + 0x4C, kNoSector);
    }
    auto entry = [&dir](int index, const QString& name, char type, quint32 start, quint32 size) {
        const qsizetype at = index * 128;
        for (int i = 0; i < name.size(); ++i) put16(dir, at + i * 2, name.at(i).unicode());
        put16(dir, at + 0x40, quint16((name.size() + 1) * 2));
        dir[at + 0x42] = type;
        dir[at + 0x43] = 1;  // black
        put32(dir, at + 0x74, start);
        put32(dir, at + 0x78, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, kEndOfChain, 0);
    put32(dir, 0x4C, 1);  // the root's child: the workbook
    entry(1, QStringLiteral("Workbook"), 2, first, quint32(body.size()));
    return header + fat + dir + body;
}
