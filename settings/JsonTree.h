#pragma once

// A read-only JSON document for the settings reader. nlohmann-json's own value types do not fit a file that
// may be hostile: its insertion-ordered object inserts in linear time (quadratic for many members), and
// copying or comparing a value recurses as deep as the nesting. This tree is filled by the library's
// iterative SAX parser into one flat node array, so building, looking up and freeing take linear time and no
// recursion.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qvl::Config
{

enum class EJsonKind : std::uint8_t
{
    Null,
    Boolean,
    Unsigned, // an integer written without minus sign, fraction or exponent that fits in 64 bits
    Signed,   // any other integer
    Float,
    String,
    Array,
    Object,
};

class CJsonTree;

// One value of a CJsonTree; valid while the tree lives.
class CJsonValue
{
public:
    EJsonKind Kind() const;
    bool Is(EJsonKind kind) const { return Kind() == kind; }
    bool Boolean() const;
    std::uint64_t Unsigned() const;
    std::string_view Text() const;

    // The member with the key; a key given twice in one object yields its last value.
    std::optional<CJsonValue> Find(std::string_view key) const;

    // The elements of an array (or member values of an object) in document order.
    std::optional<CJsonValue> FirstChild() const;
    std::optional<CJsonValue> NextSibling() const;

private:
    friend class CJsonTree;
    CJsonValue(const CJsonTree& tree, std::size_t node) : m_tree(&tree), m_node(node) {}

    const CJsonTree* m_tree;
    std::size_t m_node;
};

class CJsonTree
{
public:
    // Containers nested deeper than this keep their kind but not their content: the settings format never
    // looks that deep, and a hostile file then costs no memory for it.
    static constexpr std::size_t MaxKeptDepth = 16;

    // Strict JSON with comments allowed and a leading byte order mark skipped; none on any syntax error.
    static std::optional<CJsonTree> Parse(std::string_view text);

    CJsonValue Root() const { return CJsonValue(*this, 0); }

private:
    friend class CJsonValue;
    friend class CJsonTreeBuilder;

    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    struct SNode
    {
        EJsonKind kind = EJsonKind::Null;
        std::uint64_t value = 0; // boolean or unsigned number
        std::size_t textOffset = 0;
        std::size_t textLength = 0;
        std::size_t keyOffset = 0;
        std::size_t keyLength = 0;
        std::size_t firstChild = None;
        std::size_t nextSibling = None;
    };

    std::vector<SNode> m_nodes;
    std::string m_strings; // every key and string value, back to back
};

} // namespace Qvl::Config
