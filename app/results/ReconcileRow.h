#pragma once
// The row calculator of the "Reconcile Trades" list: one closed lot gives the texts of the Reconcile
// layout's 23 keyed cells.
#include "results/ResultRecord.h"

#include <QString>
#include <array>

namespace results {

inline constexpr int kReconcileKeys = 23;

struct ReconcileSettings {
    bool includeFees = false;
    int decimals = 4;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    long accountId = 0; // 0: every account
    long systemId = 0; // 0: every system
    static ReconcileSettings FromProgram(long accountId, long systemId);
};

// True when the record passes the account and system choice.
bool ReconcileListed(const ResultRecord &rec, const ReconcileSettings &s);

// Key 22 gets the notes button; every other key its text, the figures and dates also their values.
void CalculateReconcileRow(const ResultRecord &rec, const ReconcileSettings &s,
                           std::array<QString, kReconcileKeys> &text, RowFigures<kReconcileKeys> &value);

} // namespace results
