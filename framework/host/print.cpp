#include "framework/host/print.h"

#include "framework/host/BackendSlot.h"

#if ZORVIK_HOST_QT
#include "framework/host/qt/QtPrint.h"
#endif

namespace host {

namespace {

#if ZORVIK_HOST_QT
using DefaultPrint = QtPrint;
#else
// A build without a toolkit has nothing to print with.
class NoPrint final : public Print {
public:
    int32_t OpenSession(std::unique_ptr<PrintSession>& session) override {
        session.reset();
        return 10;
    }
};
using DefaultPrint = NoPrint;
#endif

BackendSlot<Print, DefaultPrint> gPrint;

}  // namespace

Print& GetPrint() { return gPrint.Get(); }
Print* SetPrint(Print* print) { return gPrint.Set(print); }

}  // namespace host
