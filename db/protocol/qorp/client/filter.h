#pragma once
// filter: a query compiled for one table into the request of an extended
// read (terms, returned fields, seek keys), and the decoder of its replies.
// The table holds its current filter by pq_handle; a caller may hold others
// (prepared on the server, with placeholder values supplied later).
//
// A filter is used by the thread that uses its table.

#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/qorpBase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
class fielddef;
struct keydef;
namespace client {

class queryBase;

/// Request and reply limits of an extended read.
constexpr unsigned int EXTENDED_LIMIT_LOCAL = 57000;
constexpr unsigned int EXTENDED_LIMIT_SERVER = 0x600000;
constexpr unsigned int EXTENDED_MAX_ROWS = 0xFFFF;

#pragma pack(push, 1)
/// One filter term.  Assignment moves the value buffer.
struct logic
{
    unsigned char type = 0;
    unsigned short len = 0;
    unsigned short pos = 0;
    unsigned char logType = 0;
    unsigned char opr = 0;
    unsigned char* data = nullptr;
    unsigned int size = 0;
    short fieldNum = -1;
    unsigned char placeHolder = 0;

    logic() {}
    logic(logic&& r) noexcept { *this = std::move(r); }
    logic(const logic&) = delete;
    logic& operator=(const logic&) = delete;
    /// Takes r's value buffer: r is left without one.
    logic& operator=(logic&& r) noexcept;
    ~logic() { delete[] data; }

    void setFieldParam(const fielddef* fd);
    bool setParam(table* tb, const char* name, const char* type, const char* value, char combine,
                  bool compField);
    bool setCompFiled(table* tb, const char* name);
    unsigned char* allocBuffer(unsigned int n);
    static unsigned int valueLen(const char* s, unsigned int max);
    bool setValue(table* tb, const char* value);
    bool setValue(table* tb, std::int64_t value);
    bool setValue(table* tb, double value);
    unsigned char* writeBuffer(unsigned char* p, bool last, bool prepare) const;
    unsigned int size_() const { return getDatalen() + 7; }
    unsigned short getDatalen() const;
    bool canJoin(bool withLink) const;
    bool isNextFiled(const logic* next) const { return pos + len == next->pos; }
    void joinAfter(const logic* next);

private:
    template <class T>
    bool setValueOf(table* tb, T value);
};
#pragma pack(pop)

/// A seek key of the seek key storage: bit 15 of len marks a null part.
struct seekKey
{
    unsigned int at;
    unsigned short len;
};

class filter
{
public:
    enum : unsigned char
    {
        F_COUNT_ONLY = 0x01,
        F_MULTI_KEY = 0x02,
        F_COMBINE = 0x04,
        F_BOOKMARKS = 0x08,
        F_CALL_LIBRARY = 0x10,
        F_KEY_INDEX_SLOT = 0x20,
        F_PREPARING = 0x40,
        F_CALL_LIBRARY_COPY = 0x80,
    };
    enum : unsigned char
    {
        F2_STOP_AT_LIMIT = 0x01,
        F2_SEEK_BOOKMARKS = 0x02,
    };

    explicit filter(table* tb);
    filter(const filter&) = delete;
    filter& operator=(const filter&) = delete;

    /// Compiles q; false for a query that does not fit the table.
    bool setQuery(const queryBase* q);

    bool allocSeekValues(const keydef* kd, int count, int& valuesPerKey, unsigned int& writePos);
    void addSeekValue(const void* const* values, const unsigned short* lens, int n, int& index);

    /// The request of the next extended call into out; false when it does
    /// not fit the limit.  withCurrent: the scan starts with the current
    /// record.
    bool buildRequest(std::vector<unsigned char>& out, bool withCurrent);
    /// The bookmark slot of a reply row.
    unsigned int slotSize() const;
    /// Bytes of a reply row's data (0 for a count-only read).
    unsigned int rowDataSize() const;
    /// Reply bytes the last built request may produce.
    unsigned int replySize() const { return m_replySize; }
    unsigned int limit() const;
    bool isWholeRecord() const;

    /// Placeholder supply (text, integer, floating point).
    bool supplyValue(int index, const char* v);
    bool supplyValue(int index, std::int64_t v);
    bool supplyValue(int index, double v);
    int placeHolderCount() const { return static_cast<int>(m_placeHolders.size()); }

    table* tb() const { return m_tb; }
    const std::vector<logic>& terms() const { return m_logics; }
    const std::vector<unsigned short>& selectedFields() const { return m_fieldIndexes; }
    unsigned short nullBytes() const { return m_nullBytes; }
    unsigned int returnedLen() const { return m_retLen; }
    unsigned short keyCount() const { return static_cast<unsigned short>(m_seeks.size()); }
    const std::vector<seekKey>& seekKeys() const { return m_seeks; }
    const unsigned char* seekKeyBytes(int i) const { return m_seekData.data() + m_seeks[i].at; }
    bool hasSeekLeft() const { return m_seekIndex < m_seeks.size(); }

    unsigned short reject = 1;
    unsigned short maxRows = 0;
    unsigned short preparedHandle = 0;
    unsigned char direction = 0;
    unsigned char flags = 0;
    unsigned char flags2 = 0;
    int optimize = 0;
    int limitTotal = 0;
    int rowsRead = 0;
    short lastStatus = 0;
    bool withCurrent = false;  ///< the next request starts with the current record
    unsigned int seekIndex() const { return m_seekIndex; }
    void setSeekIndex(unsigned int v) { m_seekIndex = v; }
    /// The first key of the last request.
    unsigned int requestSeekStart() const { return m_seekStart; }

private:
    template <class T>
    bool supply(int index, T v);
    bool compileWheres(const std::vector<std::string>& tokens);
    bool compileSeekTexts(const queryBase* q);
    bool compileSeekPtrs(const queryBase* q);
    void combineTerms();
    unsigned int termBytes() const;

    table* m_tb;
    std::vector<logic> m_logics;
    std::vector<unsigned short> m_fieldLens, m_fieldPos, m_fieldIndexes;
    std::vector<seekKey> m_seeks;
    std::vector<unsigned char> m_seekData;
    std::vector<int> m_placeHolders;
    unsigned int m_seekIndex = 0;
    unsigned int m_seekStart = 0;
    unsigned int m_replySize = 0;
    unsigned int m_retLen = 0;
    unsigned short m_nullFields = 0;
    unsigned short m_nullBytes = 0;
    int m_joinKeySize = 0;
};

/// The rows of the last reply, copied out of the data buffer and checked
/// against what arrived before any is served.
struct filterRows
{
    std::vector<unsigned char> reply;
    std::vector<unsigned int> rowAt;  // offset of each row's 16-bit length
    int row = -1;                     // the row served last
    int appendMark = 0;
    short rowStat = 0;
    unsigned int slot = 0;

    int count() const { return static_cast<int>(rowAt.size()); }
    bool hasNext() const { return row + 1 < count(); }
    void forget()
    {
        reply.clear();
        rowAt.clear();
        row = -1;
    }
    unsigned short lenOf(int i) const;
    const unsigned char* slotOf(int i) const { return reply.data() + rowAt[i] + 2; }
    const unsigned char* dataOf(int i) const { return reply.data() + rowAt[i] + 2 + slot; }
    /// Takes the reply of n bytes at p; false (and no rows) when a count or
    /// a length passes what arrived or a row is longer than maxData.
    bool load(const unsigned char* p, unsigned int n, unsigned int slotSize, unsigned int maxData);
};

/// The clock of counting reads in milliseconds (a steady clock unless a
/// test sets another; NULL restores it).
typedef long long (*filterClockFn)();
void setFilterClock(filterClockFn f);
long long filterClockMs();
/// The rows per request after one that asked `last` rows and took ms.
unsigned int nextCountRows(unsigned int last, long long ms);

int makeSupplyValues(const char** values, int size, const char* value, const char* value1 = NULL,
                     const char* value2 = NULL, const char* value3 = NULL, const char* value4 = NULL,
                     const char* value5 = NULL, const char* value6 = NULL, const char* value7 = NULL,
                     const char* value8 = NULL, const char* value9 = NULL, const char* value10 = NULL);
bool supplyValues(pq_handle& filter, const char** values, int size);
bool supplyValue(pq_handle& filter, int index, const char* value);
bool supplyValue(pq_handle& filter, int index, short value);
bool supplyValue(pq_handle& filter, int index, int value);
bool supplyValue(pq_handle& filter, int index, std::int64_t value);
bool supplyValue(pq_handle& filter, int index, float value);
bool supplyValue(pq_handle& filter, int index, double value);

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
