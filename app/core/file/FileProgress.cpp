#include "app/core/file/FileProgress.h"

#include <algorithm>

#include "framework/core/app/zCProgress.h"

CFileProgress::CFileProgress(zCProgress& progress) : progress_(progress), meter_(this) {}

CFileProgress::~CFileProgress() = default;

void CFileProgress::Report(double fraction) {
    const double shown = progress_.fraction < 0.0f ? 0.0 : static_cast<double>(progress_.fraction);
    // A report below what the bar holds still goes out as that, so that the bar shows
    // what it holds once its start delay and update interval let it.
    const double value = std::max(std::min(Mapped(fraction), kBeforeEnd), shown);
    (void)progress_.SetProgress(static_cast<float>(value));  // the progress display is best effort
}

void CFileProgress::Finish() { (void)progress_.SetProgress(1.0f); }  // best effort, as above

void CFileProgress::Span(double from, double to) {
    from_ = from;
    to_ = to;
}

void CFileProgress::Within(double from, double to) {
    base_ = from;
    scale_ = to - from;
}

void CFileProgress::Done(int64_t done, int64_t total) {
    if (total <= 0 || to_ <= from_) return;
    Report(from_ + (to_ - from_) * static_cast<double>(done) / static_cast<double>(total));
}
