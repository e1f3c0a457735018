// A component library with one working class and one whose construction fails.
#include "Counter.h"
#include "com/Server.h"

#include <stdexcept>

namespace {

// One object carries both interfaces, so a pointer to ICounter can be queried for INamed.
class Counter final : public zv::com::Object<Counter, ICounter, INamed> {
public:
    void Add(int n) override { total_ += n; }
    int Total() const override { return total_; }
    QString Name() const override { return QStringLiteral("Counter"); }

private:
    int total_ = 0;
};

class Refuses final : public zv::com::Object<Refuses, ICounter> {
public:
    // Throws before any object exists. The overrides below are still needed, since without them
    // the class would be abstract.
    Refuses() { throw std::runtime_error("no"); }
    void Add(int) override {}
    int Total() const override { return 0; }
};

} // namespace

ZV_COM_CLASS(Counter, CLSID_Counter, PROGID_Counter)
ZV_COM_CLASS(Refuses, CLSID_Refuses, "")
ZV_COM_SERVER()
