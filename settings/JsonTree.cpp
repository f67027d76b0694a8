/*
 * Builds a CJsonTree from text through nlohmann-json's SAX interface and reads it back through
 * CJsonValue handles. The builder keeps a stack of open containers, each with its last child, and
 * links every new node to its parent by index, so no second pass is needed. Keys and string values
 * are appended to one shared string, and nodes hold offsets into it. A CJsonValue is just the tree
 * pointer and a node index, and its lookups walk the firstChild and nextSibling links.
 */
#include "settings/JsonTree.h"

#include <nlohmann/json.hpp>

namespace Qvl::Config
{

// The SAX handler that fills a CJsonTree.
class CJsonTreeBuilder
{
public:
    explicit CJsonTreeBuilder(CJsonTree& tree) : m_tree(tree) {}

    // Returning true continues; a false return makes sax_parse stop and report failure.
    bool null() { return AddScalar(EJsonKind::Null, 0); }
    bool boolean(bool value) { return AddScalar(EJsonKind::Boolean, value ? 1 : 0); }
    // Only non-negative integers keep their value. Negative integers and floats record just their
    // kind, so Unsigned() reads 0 for them.
    bool number_integer(std::int64_t) { return AddScalar(EJsonKind::Signed, 0); }
    bool number_unsigned(std::uint64_t value) { return AddScalar(EJsonKind::Unsigned, value); }
    bool number_float(double, const std::string&) { return AddScalar(EJsonKind::Float, 0); }
    // JSON text never produces binary values; rejecting one ends the parse.
    bool binary(nlohmann::json::binary_t&) { return false; }

    bool string(std::string& text)
    {
        if (m_droppedDepth > 0)
            return true;
        const std::size_t node = AddNode(EJsonKind::String, 0);
        m_tree.m_nodes[node].textOffset = m_tree.m_strings.size();
        m_tree.m_nodes[node].textLength = text.size();
        m_tree.m_strings += text;
        return true;
    }

    bool key(std::string& key)
    {
        if (m_droppedDepth > 0)
            return true;
        // The key waits here until the next AddNode copies its offset. Keys inside a dropped
        // container are not stored.
        m_keyOffset = m_tree.m_strings.size();
        m_keyLength = key.size();
        m_tree.m_strings += key;
        return true;
    }

    bool start_object(std::size_t) { return StartContainer(EJsonKind::Object); }
    bool start_array(std::size_t) { return StartContainer(EJsonKind::Array); }
    bool end_object() { return EndContainer(); }
    bool end_array() { return EndContainer(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct SOpen
    {
        std::size_t node;
        std::size_t lastChild;
    };

    std::size_t AddNode(EJsonKind kind, std::uint64_t value)
    {
        const std::size_t index = m_tree.m_nodes.size();
        // Links are indexes, not pointers, so they survive emplace_back reallocating the array.
        CJsonTree::SNode& node = m_tree.m_nodes.emplace_back();
        node.kind = kind;
        node.value = value;
        // With no open container this node is the root, index 0, which Root() reads.
        if (!m_open.empty())
        {
            SOpen& parent = m_open.back();
            if (m_tree.m_nodes[parent.node].kind == EJsonKind::Object)
            {
                node.keyOffset = m_keyOffset;
                node.keyLength = m_keyLength;
            }
            if (parent.lastChild == CJsonTree::None)
                m_tree.m_nodes[parent.node].firstChild = index;
            else
                m_tree.m_nodes[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        return index;
    }

    bool AddScalar(EJsonKind kind, std::uint64_t value)
    {
        if (m_droppedDepth == 0)
            AddNode(kind, value);
        return true;
    }

    bool StartContainer(EJsonKind kind)
    {
        if (m_droppedDepth > 0)
        {
            // Containers nested in a dropped one only raise the count, so their ends can lower it
            // back.
            ++m_droppedDepth;
            return true;
        }
        const std::size_t node = AddNode(kind, 0);
        // The node is still added, so its kind survives. The root is added with an empty stack, so
        // containers down to the sixteenth level keep their content, and a seventeenth-level one
        // stays empty.
        if (m_open.size() < CJsonTree::MaxKeptDepth)
            m_open.push_back({node, CJsonTree::None});
        else
            m_droppedDepth = 1;
        return true;
    }

    bool EndContainer()
    {
        // The dropped container's own end takes the count from 1 to 0 without popping, since it
        // was never pushed.
        if (m_droppedDepth > 0)
            --m_droppedDepth;
        else
            m_open.pop_back();
        return true;
    }

    CJsonTree& m_tree;
    std::vector<SOpen> m_open;
    std::size_t m_droppedDepth = 0;
    std::size_t m_keyOffset = 0;
    std::size_t m_keyLength = 0;
};

std::optional<CJsonTree> CJsonTree::Parse(std::string_view text)
{
    CJsonTree tree;
    CJsonTreeBuilder builder(tree);
    const bool parsed =
        nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/true);
    // Root() reads node 0, so an empty node array must not become a tree.
    if (!parsed || tree.m_nodes.empty())
        return std::nullopt;
    return tree;
}

EJsonKind CJsonValue::Kind() const
{
    return m_tree->m_nodes[m_node].kind;
}

bool CJsonValue::Boolean() const
{
    return m_tree->m_nodes[m_node].value != 0;
}

std::uint64_t CJsonValue::Unsigned() const
{
    return m_tree->m_nodes[m_node].value;
}

std::string_view CJsonValue::Text() const
{
    const CJsonTree::SNode& node = m_tree->m_nodes[m_node];
    // A non-string node has offset and length 0, so it gives an empty view.
    return std::string_view(m_tree->m_strings).substr(node.textOffset, node.textLength);
}

std::optional<CJsonValue> CJsonValue::Find(std::string_view key) const
{
    const auto& nodes = m_tree->m_nodes;
    if (nodes[m_node].kind != EJsonKind::Object)
        return std::nullopt;
    const std::string_view strings(m_tree->m_strings);
    std::size_t found = CJsonTree::None;
    // The scan runs to the end and keeps the last match, so its cost grows with the number of
    // members.
    for (std::size_t child = nodes[m_node].firstChild; child != CJsonTree::None;
         child = nodes[child].nextSibling)
    {
        if (strings.substr(nodes[child].keyOffset, nodes[child].keyLength) == key)
            found = child;
    }
    if (found == CJsonTree::None)
        return std::nullopt;
    return CJsonValue(*m_tree, found);
}

std::optional<CJsonValue> CJsonValue::FirstChild() const
{
    const std::size_t child = m_tree->m_nodes[m_node].firstChild;
    if (child == CJsonTree::None)
        return std::nullopt;
    return CJsonValue(*m_tree, child);
}

std::optional<CJsonValue> CJsonValue::NextSibling() const
{
    const std::size_t sibling = m_tree->m_nodes[m_node].nextSibling;
    if (sibling == CJsonTree::None)
        return std::nullopt;
    return CJsonValue(*m_tree, sibling);
}

} // namespace Qvl::Config
