#pragma once
// A common routine's transaction: it joins the caller's when one is open (and then never ends it),
// else it begins its own, which rolls back unless committed.
#include "db/Connection.h"

namespace common {

class JoinedTransaction {
public:
    explicit JoinedTransaction(zv::db::Connection &connection)
        : connection_(connection), own_(connection.TransactionLevel() == 0)
    {
        if (own_)
            connection_.BeginTrans();
    }
    ~JoinedTransaction()
    {
        if (own_ && !done_) {
            try {
                connection_.RollbackTrans();
            } catch (...) {
            }
        }
    }
    JoinedTransaction(const JoinedTransaction &) = delete;
    JoinedTransaction &operator=(const JoinedTransaction &) = delete;

    void Commit()
    {
        if (own_ && !done_)
            connection_.CommitTrans();
        done_ = true;
    }

private:
    zv::db::Connection &connection_;
    bool own_;
    bool done_ = false;
};

} // namespace common
