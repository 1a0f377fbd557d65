#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <type_traits>
#include <vector>

// The order in which a folder listing reads its entries' status and hands
// the records out, so that the rows a pane shows first are read first: given
// the names as the folder returned them and each one's directory-entry type
// (DT_DIR, DT_LNK, DT_UNKNOWN, ...), the index of every name once, in the
// order wanted. Runs on the listing's thread before any record is handed out.
class EntryOrder
{
public:
    using Order = std::function<std::vector<size_t>(const std::vector<QByteArray>& names,
                                                    const std::vector<unsigned char>& types)>;
    // Told, on the listing's thread, of each run of names as the folder
    // returns it, names[from] onwards being new: work the order needs for
    // every name can then go on while the rest of a large folder is read.
    using NamesRead = std::function<void(const std::vector<QByteArray>& names, size_t from)>;
    // The text of name index, as PathCodec decodes it, once the order was
    // given: an order that decoded every name spares the listing a second
    // decoding of each. Called on any of the listing's threads at once.
    using DecodedName = std::function<QString(size_t index)>;

    EntryOrder() = default;
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<Order, F>>>
    EntryOrder(F order, NamesRead namesRead = {}, DecodedName decodedName = {})
        : m_order(std::move(order))
        , m_namesRead(std::move(namesRead))
        , m_decodedName(std::move(decodedName))
    {
    }

    explicit operator bool() const { return bool(m_order); }
    std::vector<size_t> operator()(const std::vector<QByteArray>& names,
                                   const std::vector<unsigned char>& types) const
    {
        return m_order(names, types);
    }
    // Empty when the order needs to hear of no name before it is asked.
    const NamesRead& namesRead() const { return m_namesRead; }
    // Empty when the order decodes no name.
    const DecodedName& decodedName() const { return m_decodedName; }

private:
    Order m_order;
    NamesRead m_namesRead;
    DecodedName m_decodedName;
};
