#pragma once
// Damaged copies of a file the program wrote, for the tests of the readers that take outside bytes. Each
// copy takes one to three steps: a flipped bit, a cut, a part (a line, or a field of a quote line) doubled
// or dropped, or a run of digits replaced by a boundary number. The seed is fixed, so a failure repeats.
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <random>
#include <utility>

namespace zvtest {

class Mutator {
public:
    Mutator(QByteArray base, char separator, QList<QByteArray> boundary, std::uint32_t seed = 20261215)
        : base_(std::move(base)), separator_(separator), boundary_(std::move(boundary)), rng_(seed)
    {}

    QByteArray Next()
    {
        QByteArray data = base_;
        const int steps = 1 + int(rng_() % 3);
        for (int s = 0; s < steps && !data.isEmpty(); ++s)
            Step(data);
        return data;
    }

private:
    qsizetype Below(qsizetype n) { return n <= 1 ? 0 : qsizetype(rng_() % std::uint64_t(n)); }

    void Step(QByteArray &data)
    {
        switch (rng_() % 6) {
        case 0:
        case 1: data[Below(data.size())] ^= char(1 << (rng_() % 8)); return;
        case 2: data.truncate(Below(data.size())); return;
        case 3:
        case 4: {
            QList<QByteArray> parts = data.split(separator_);
            const qsizetype at = Below(parts.size());
            if (rng_() % 2)
                parts.insert(Below(parts.size() + 1), parts[at]);
            else
                parts.removeAt(at);
            data = parts.join(separator_);
            return;
        }
        default: ReplaceNumber(data); return;
        }
    }

    // Replaces the digits around a random place (or inserts a number where there are none).
    void ReplaceNumber(QByteArray &data)
    {
        if (boundary_.isEmpty())
            return;
        const QByteArray number = boundary_[Below(boundary_.size())];
        qsizetype from = Below(data.size());
        for (qsizetype i = 0; i < data.size(); ++i) {
            const qsizetype at = (from + i) % data.size();
            if (data[at] >= '0' && data[at] <= '9') {
                from = at;
                break;
            }
        }
        qsizetype to = from;
        while (from > 0 && data[from - 1] >= '0' && data[from - 1] <= '9')
            --from;
        while (to < data.size() && data[to] >= '0' && data[to] <= '9')
            ++to;
        data.replace(from, to - from, number);
    }

    QByteArray base_;
    char separator_;
    QList<QByteArray> boundary_;
    std::mt19937 rng_;
};

} // namespace zvtest
