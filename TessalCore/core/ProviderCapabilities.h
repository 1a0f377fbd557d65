/*
 * Represents a set of provider abilities as bits in one 64-bit integer, so that sets combine,
 * intersect and compare by plain integer operations, also at compile time. Each basic ability owns
 * one bit, from 1 up to 256, and the composite sets are unions of them. insert() and remove()
 * change the object in place, while the operators return a new set.
 */
#pragma once

#include <QtGlobal>

#include <initializer_list>

// The capability flags a provider reports through CapableProvider.
class ProviderCapabilities
{
public:
    constexpr ProviderCapabilities() = default;
    // Explicit, so that a bare number does not silently turn into a set. Bits without a named flag
    // are kept as they are.
    constexpr explicit ProviderCapabilities(qint64 rawValue)
        : m_rawValue(rawValue)
    {
    }
    // Lets a brace list form the union of its members: {read(), search()} gives 1 | 32 = 33.
    constexpr ProviderCapabilities(std::initializer_list<ProviderCapabilities> members)
    {
        for (auto member : members)
            m_rawValue |= member.m_rawValue;
    }

    static constexpr ProviderCapabilities read() { return ProviderCapabilities(1); }
    static constexpr ProviderCapabilities write() { return ProviderCapabilities(2); }
    static constexpr ProviderCapabilities delete_() { return ProviderCapabilities(4); }
    static constexpr ProviderCapabilities rename() { return ProviderCapabilities(8); }
    static constexpr ProviderCapabilities mkdir() { return ProviderCapabilities(16); }
    static constexpr ProviderCapabilities search() { return ProviderCapabilities(32); }
    static constexpr ProviderCapabilities watch() { return ProviderCapabilities(64); }
    static constexpr ProviderCapabilities permissions() { return ProviderCapabilities(128); }
    static constexpr ProviderCapabilities symlinks() { return ProviderCapabilities(256); }
    static constexpr ProviderCapabilities readOnly() { return {read(), search()}; }
    // 511 is the sum of the nine bits from 1 to 256. It is a literal, so a new flag is not
    // included until this number changes too.
    static constexpr ProviderCapabilities full() { return ProviderCapabilities(511); }

    constexpr qint64 rawValue() const { return m_rawValue; }
    // True only when all bits of other are present: 33 contains 1 but not 3, because bit 2 is
    // missing. The empty set is contained in every set.
    constexpr bool contains(ProviderCapabilities other) const
    {
        return (m_rawValue & other.m_rawValue) == other.m_rawValue;
    }
    constexpr void insert(ProviderCapabilities other) { m_rawValue |= other.m_rawValue; }
    constexpr void remove(ProviderCapabilities other) { m_rawValue &= ~other.m_rawValue; }
    constexpr ProviderCapabilities operator|(ProviderCapabilities other) const
    {
        return ProviderCapabilities(m_rawValue | other.m_rawValue);
    }
    constexpr ProviderCapabilities operator&(ProviderCapabilities other) const
    {
        return ProviderCapabilities(m_rawValue & other.m_rawValue);
    }
    constexpr bool operator==(const ProviderCapabilities&) const = default;

private:
    qint64 m_rawValue = 0;
};
