#pragma once
// The system pasteboards: the general one (the X11 CLIPBOARD) and the find one (PRIMARY).
// Writes take effect at once; reads are answered later on the main thread, because the
// owner of the data is another application that may be slow or never answer.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class Pasteboard {
public:
    // One item: (type, bytes) pairs in the item's type order.
    using Item = std::vector<std::pair<QString, QByteArray>>;
    using Items = std::vector<Item>;

    // Both need the Qt application and are used on the main thread.
    static Pasteboard& general();
    static Pasteboard& find();

    virtual ~Pasteboard() = default;

    // Counts every change of the contents, this application's own writes included.
    virtual long changeCount() const = 0;

    // Every item with the data of each of its types (types without data left out); no items
    // when the pasteboard is empty. The limit bounds each answer of the owner, not the whole
    // read: gives none when the owner leaves one unanswered for longer.
    virtual void readItems(double answerLimitSeconds, std::function<void(std::optional<Items>)> done) = 0;
    // The plain text; none when there is none or the owner does not answer within the limit.
    virtual void readString(double answerLimitSeconds, std::function<void(std::optional<QString>)> done) = 0;
    // Whether the owner now is the application that made the given window (its X11 client).
    virtual bool isOwnedByClientOf(std::uint32_t window) = 0;

    virtual void clearContents() = 0;
    // Puts the items on the pasteboard in one write.
    virtual void writeItems(const Items& items) = 0;
};

}  // namespace platform
