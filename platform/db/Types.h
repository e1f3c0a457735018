#pragma once
// Constants in the numbering of the original data-access interfaces, so callers pass the same
// numbers the portfolio code was written with.
#include <QString>

namespace zv::db {

// Error numbers raised by the layer (as zv::Error numbers).
namespace err {
constexpr long NoCurrentRow = 3021;
constexpr long ItemNotFound = 3265;
constexpr long ConnectionClosed = 3709;
constexpr long ProviderMissing = 3706;
constexpr long StatementRefused = -2147217900;
constexpr long UnknownParameter = -2147217904;
constexpr long ColumnExists = -2147217858;
constexpr long TableExists = -2147217857;
constexpr long IndexExists = -2147217868;
constexpr long RuleRefused = -2147217887;
constexpr long Unspecified = -2147467259; // corrupt, not a database, busy, locked
constexpr long FileVanished = -2147217793;
constexpr long DiskFull = 61; // no space, a quota or a size limit
constexpr long FileAccess = 75;
constexpr long PathNotFound = 76;
constexpr long Other = 3001;
} // namespace err

// Column data types (ADOX DataTypeEnum values).
enum DataType {
    adInteger = 3,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adBigInt = 20,
    adWChar = 130,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adEmpty = 0,
};

// The seven column kinds of the portfolio; Other for anything a query computes.
enum class Kind { Long, Text, Memo, Currency, Double, Date, YesNo, Other };

enum CursorType { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockType { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum CommandType { adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2, adCmdTableDirect = 512 };
enum SeekOption {
    adSeekFirstEQ = 1,
    adSeekLastEQ = 2,
    adSeekAfterEQ = 4,
    adSeekAfter = 8,
    adSeekBeforeEQ = 16,
    adSeekBefore = 32,
};
enum SearchDirection { adSearchForward = 1, adSearchBackward = -1 };
enum EditMode { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };
enum ObjectState { adStateClosed = 0, adStateOpen = 1 };
enum IndexNulls { adIndexNullsAllow = 0, adIndexNullsDisallow = 1 };
enum SortOrder { adSortAscending = 1, adSortDescending = 2 };

} // namespace zv::db
