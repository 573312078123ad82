#pragma once
// The painting file's progress bar moved by the work done: the caller gives each piece of
// work its share of the whole; the bar never goes back and reaches its end only when the
// caller says the work has ended. While a picture is encoded or decoded the codec's work
// meter moves the bar through that picture's share.

#include <cstdint>

#include "framework/host/work_meter.h"

class zCProgress;

class CFileProgress : public host::WorkMeter {
public:
    explicit CFileProgress(zCProgress& progress);
    ~CFileProgress() override;
    CFileProgress(const CFileProgress&) = delete;
    CFileProgress& operator=(const CFileProgress&) = delete;

    // The bar to the fraction of the work done, kept below the end and never below what
    // it already shows (the progress object may have been moved by others meanwhile).
    void Report(double fraction);
    // The work has ended: the bar to its end.
    void Finish();
    // Pictures coded from now on move the bar from `from` to `to`; Span(x, x) stops that.
    void Span(double from, double to);
    // The fractions reported from now on are of a piece of the work that fills the bar
    // from `from` to `to` (at first the whole bar): the work of an open that first writes
    // the painting aside has two such pieces.
    void Within(double from, double to);
    // The bar's fraction for a fraction of the current piece of work.
    double Mapped(double fraction) const { return base_ + scale_ * fraction; }

    void Done(int64_t done, int64_t total) override;

    // The most a report before Finish shows.
    static constexpr double kBeforeEnd = 0.99;

private:
    zCProgress& progress_;
    host::ScopedWorkMeter meter_;
    double from_ = 0.0;
    double to_ = 0.0;
    double base_ = 0.0;
    double scale_ = 1.0;
};
