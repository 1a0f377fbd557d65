/*
 * Supplies the standard detector: one stateless object, built on first use and shared by its
 * callers, that answers no without touching the path.
 */
#include "Quillmast/model/transfer/PlaceholderDetector.h"

namespace {

class NoPlaceholders : public PlaceholderDetector
{
public:
    bool mayFindAny() const override { return false; }
    bool isPlaceholder(const QString&) const override { return false; }
    void requestDownload(const QString&) override { }
};

}  // namespace

PlaceholderDetector& PlaceholderDetector::standard()
{
    static NoPlaceholders detector;
    return detector;
}
