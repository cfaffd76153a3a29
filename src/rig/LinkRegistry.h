#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varkona {

// Refresh groups of the published items (bits of a refresh mask).
enum LinkGroup : unsigned {
    kLinkGroupStation = 1,  // operator's call, name, QTH
    kLinkGroupProgram = 2,  // program name and version
    kLinkGroupQso = 4,      // the current QSO
    kLinkGroupFrequency = 8,
    kLinkGroupPtt = 16,
    kLinkGroupAll = 31,
};

// The topics and items of the program link, with the values they publish,
// the values they mirror, and what a client's poke does.
//
// Names of topics, items and formats match without regard to ASCII case.
// Topics and item lists are reported newest first, so "Topics" reads
// "CAT", "QSO", "Info", "System" once the program's items exist.
class LinkRegistry {
public:
    static constexpr std::string_view kService = "Varkona";
    static constexpr std::string_view kSystemTopic = "System";
    static constexpr std::string_view kTextFormat = "TEXT";

    enum class Status {
        kOk,
        kUnknownTopic,
        kUnknownItem,
        kNoData,      // a format the item does not offer
        kNotHandled,  // e.g. a poke of a system item
        kReadOnly,    // a poke of an item the program computes
        kRefused,     // a poke its guard turned down (see SetPokeGuard)
    };

    // Called whenever an item's value is to be sent to its advise links.
    using AdviseSink = std::function<void(const std::string& topic, const std::string& item,
                                          const std::string& value)>;
    using FollowUp = std::function<void(const std::string& value)>;
    // Decides whether a client may poke `value` into an item: empty to
    // accept, else the reason it is turned down (sent to the client).
    using PokeGuard = std::function<std::string(const std::string& value)>;

    LinkRegistry();  // with the system topic and its items
    LinkRegistry(const LinkRegistry&) = delete;
    LinkRegistry& operator=(const LinkRegistry&) = delete;
    ~LinkRegistry();

    // Adds a published item in refresh group `group` (0: refreshed only on
    // its own), creating its topic on first use. Its published text starts
    // empty.
    void AddItem(std::string_view topic, std::string_view item, unsigned group);

    bool HasTopic(std::string_view topic) const;
    std::vector<std::string> Topics() const;
    // The items a topic answers, the system items included; empty for an
    // unknown topic.
    std::vector<std::string> TopicItems(std::string_view topic) const;

    // (service, topic) pairs for a connect in which the service or the topic
    // may be left open; empty when the service is another one.
    std::vector<std::pair<std::string, std::string>> Connectable(
        std::optional<std::string_view> service, std::optional<std::string_view> topic) const;

    // A request for an item's value in `format`.
    Status Request(std::string_view topic, std::string_view item, std::string_view format,
                   std::string& value) const;
    // A client's poke: the text becomes the item's source, the item is
    // refreshed, its follow-up runs, and its value goes to the advise links.
    // A read-only item answers kReadOnly; an item whose guard turns the value
    // down answers kRefused with the guard's reason in *refusal. Either way
    // nothing changes.
    Status Poke(std::string_view topic, std::string_view item, std::string_view format,
                const std::string& value, std::string* refusal = nullptr);
    // Whether an advise link may be made to the item in that format.
    Status CheckAdvise(std::string_view topic, std::string_view item,
                       std::string_view format) const;

    // The text an item mirrors; the published text follows it on refresh.
    void SetSource(std::string_view topic, std::string_view item, std::string value);
    const std::string* Source(std::string_view topic, std::string_view item) const;
    const std::string* Published(std::string_view topic, std::string_view item) const;

    // Refreshes every item of the groups in mask, in the order they were
    // added: each one whose source differs from its published text takes
    // the source and is advised.
    void Refresh(unsigned mask);
    // Refreshes one item; forced: publish and advise even when unchanged.
    void RefreshItem(std::string_view topic, std::string_view item, bool forced);

    void SetFollowUp(std::string_view topic, std::string_view item, FollowUp followUp);
    // Items the program computes: clients may read and follow them, never poke them.
    void SetReadOnly(std::string_view topic, std::string_view item);
    // Runs before every poke of the item; see PokeGuard.
    void SetPokeGuard(std::string_view topic, std::string_view item, PokeGuard guard);
    void SetAdviseSink(AdviseSink sink) { sink_ = std::move(sink); }

    // The canonical spelling of a name, for replies ("cat" -> "CAT").
    std::optional<std::string> TopicName(std::string_view topic) const;
    std::optional<std::string> ItemName(std::string_view topic, std::string_view item) const;

private:
    struct Item;
    struct Topic;
    Topic* FindTopic(std::string_view name) const;
    Item* FindItem(std::string_view topic, std::string_view item) const;
    Topic& TopicFor(std::string_view name);
    bool SystemValue(const Topic& topic, const Item& item, std::string& value) const;
    void Publish(Item& item, bool forced);

    std::vector<std::unique_ptr<Topic>> topics_;  // oldest first
    std::vector<Item*> published_;                // program items, oldest first
    AdviseSink sink_;
    int pokeDepth_ = 0;
    Item* poked_ = nullptr;
    bool pokedAdvised_ = false;
};

}  // namespace varkona
