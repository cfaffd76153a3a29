/*
 * Keeps the topics and items of the program link and decides when a value goes out. Each program
 * item holds two texts: the source, set by SetSource or a poke, and the published text that
 * requests see. Refresh, RefreshItem and Poke pass through Publish, which copies source to
 * published and calls the advise sink. System items are answered on request from the lists
 * themselves or a constant. Items must be added before a follow-up, guard or read-only mark is
 * set, since the setters skip unknown names silently.
 */
#include "rig/LinkRegistry.h"

#include <algorithm>

namespace varkona {

namespace {

// Folds only A to Z, by adding 32 ('C', 67, becomes 'c', 99); other bytes must match exactly,
// whatever the locale.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string JoinTabs(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) {
            out += '\t';
        }
        out += n;
    }
    return out;
}

}  // namespace

// kNone marks a program item; the other kinds have their value built by SystemValue and are closed
// to pokes and setters.
enum class SystemItem { kNone, kTopics, kSysItems, kTopicItemList, kFormats };

// Held through unique_ptr and not removed while the registry lives, so the raw pointers in
// published_ and poked_ stay valid as the lists grow.
struct LinkRegistry::Item {
    std::string name;
    std::string topic;
    unsigned group = 0;
    SystemItem system = SystemItem::kNone;
    // The text last published, which may lag behind source until a refresh.
    std::string published;
    std::string source;
    FollowUp followUp;
    bool readOnly = false;
    PokeGuard guard;
};

struct LinkRegistry::Topic {
    std::string name;
    std::vector<std::unique_ptr<Item>> items;  // oldest first
};

LinkRegistry::LinkRegistry() {
    // TopicFor has already put TopicItemList and Formats into the topic, so, read newest first,
    // the System list is SysItems, Topics, Formats, TopicItemList.
    Topic& system = TopicFor(kSystemTopic);
    for (auto [name, kind] :
         {std::pair{"Topics", SystemItem::kTopics}, std::pair{"SysItems", SystemItem::kSysItems}}) {
        auto item = std::make_unique<Item>();
        item->name = name;
        item->topic = system.name;
        item->system = kind;
        system.items.push_back(std::move(item));
    }
}

LinkRegistry::~LinkRegistry() = default;

LinkRegistry::Topic* LinkRegistry::FindTopic(std::string_view name) const {
    for (const auto& t : topics_) {
        if (SameName(t->name, name)) {
            return t.get();
        }
    }
    return nullptr;
}

LinkRegistry::Item* LinkRegistry::FindItem(std::string_view topic, std::string_view item) const {
    const Topic* t = FindTopic(topic);
    if (t == nullptr) {
        return nullptr;
    }
    for (const auto& i : t->items) {
        if (SameName(i->name, item)) {
            return i.get();
        }
    }
    return nullptr;
}

// Finds the topic or creates it with its two system items. The reference stays good when topics_
// grows, because the vector holds pointers.
LinkRegistry::Topic& LinkRegistry::TopicFor(std::string_view name) {
    if (Topic* t = FindTopic(name)) {
        return *t;
    }
    auto topic = std::make_unique<Topic>();
    topic->name = std::string(name);
    // Every topic answers its item list and its formats.
    for (auto [itemName, kind] : {std::pair{"TopicItemList", SystemItem::kTopicItemList},
                                  std::pair{"Formats", SystemItem::kFormats}}) {
        auto item = std::make_unique<Item>();
        item->name = itemName;
        item->topic = topic->name;
        item->system = kind;
        topic->items.push_back(std::move(item));
    }
    topics_.push_back(std::move(topic));
    return *topics_.back();
}

void LinkRegistry::AddItem(std::string_view topic, std::string_view item, unsigned group) {
    Topic& t = TopicFor(topic);
    // A repeated name, in whatever case, keeps the first item with its spelling and group. This
    // also stops a program item from taking the name of a system item.
    if (FindItem(topic, item) != nullptr) {
        return;
    }
    auto i = std::make_unique<Item>();
    i->name = std::string(item);
    i->topic = t.name;
    i->group = group;
    // Only items added here enter published_, so Refresh passes over the system items.
    published_.push_back(i.get());
    t.items.push_back(std::move(i));
}

bool LinkRegistry::HasTopic(std::string_view topic) const {
    return FindTopic(topic) != nullptr;
}

std::vector<std::string> LinkRegistry::Topics() const {
    std::vector<std::string> names;
    for (auto it = topics_.rbegin(); it != topics_.rend(); ++it) {
        names.push_back((*it)->name);
    }
    return names;
}

std::vector<std::string> LinkRegistry::TopicItems(std::string_view topic) const {
    std::vector<std::string> names;
    if (const Topic* t = FindTopic(topic)) {
        for (auto it = t->items.rbegin(); it != t->items.rend(); ++it) {
            names.push_back((*it)->name);
        }
    }
    return names;
}

std::optional<std::string> LinkRegistry::TopicName(std::string_view topic) const {
    const Topic* t = FindTopic(topic);
    return t != nullptr ? std::optional<std::string>(t->name) : std::nullopt;
}

std::optional<std::string> LinkRegistry::ItemName(std::string_view topic,
                                                  std::string_view item) const {
    const Item* i = FindItem(topic, item);
    return i != nullptr ? std::optional<std::string>(i->name) : std::nullopt;
}

// An absent or empty name counts as open. A foreign service gives an empty list; a named topic
// gives at most one pair, in its canonical spelling.
std::vector<std::pair<std::string, std::string>> LinkRegistry::Connectable(
    std::optional<std::string_view> service, std::optional<std::string_view> topic) const {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (service && !service->empty() && !SameName(*service, kService)) {
        return pairs;
    }
    if (topic && !topic->empty()) {
        if (const Topic* t = FindTopic(*topic)) {
            pairs.emplace_back(kService, t->name);
        }
        return pairs;
    }
    for (const auto& name : Topics()) {
        pairs.emplace_back(kService, name);
    }
    return pairs;
}

// Returns false for a program item, which tells Request to use the published text. The lists are
// rebuilt for each request and so include topics and items added since.
bool LinkRegistry::SystemValue(const Topic& topic, const Item& item, std::string& value) const {
    switch (item.system) {
        case SystemItem::kNone:
            return false;
        case SystemItem::kTopics:
            value = JoinTabs(Topics());
            return true;
        case SystemItem::kSysItems:
        case SystemItem::kTopicItemList:
            value = JoinTabs(TopicItems(topic.name));
            return true;
        case SystemItem::kFormats:
            // Every item offers text and nothing else.
            value = std::string(kTextFormat);
            return true;
    }
    return false;
}

LinkRegistry::Status LinkRegistry::Request(std::string_view topic, std::string_view item,
                                           std::string_view format, std::string& value) const {
    const Topic* t = FindTopic(topic);
    if (t == nullptr) {
        return Status::kUnknownTopic;
    }
    const Item* i = FindItem(topic, item);
    if (i == nullptr) {
        return Status::kUnknownItem;
    }
    // The format is checked last, so an unknown name is reported as such even when the format is
    // wrong too.
    if (!SameName(format, kTextFormat)) {
        return Status::kNoData;
    }
    if (!SystemValue(*t, *i, value)) {
        value = i->published;
    }
    return Status::kOk;
}

LinkRegistry::Status LinkRegistry::CheckAdvise(std::string_view topic, std::string_view item,
                                               std::string_view format) const {
    if (FindTopic(topic) == nullptr) {
        return Status::kUnknownTopic;
    }
    if (FindItem(topic, item) == nullptr) {
        return Status::kUnknownItem;
    }
    return SameName(format, kTextFormat) ? Status::kOk : Status::kNoData;
}

LinkRegistry::Status LinkRegistry::Poke(std::string_view topic, std::string_view item,
                                        std::string_view format, const std::string& value,
                                        std::string* refusal) {
    const Status check = CheckAdvise(topic, item, format);
    if (check != Status::kOk) {
        return check;
    }
    Item* i = FindItem(topic, item);
    if (i->system != SystemItem::kNone) {
        return Status::kNotHandled;
    }
    if (i->readOnly) {
        return Status::kReadOnly;
    }
    if (i->guard) {
        const PokeGuard guard = i->guard;  // the guard may replace itself
        if (std::string reason = guard(value); !reason.empty()) {
            if (refusal != nullptr) {
                *refusal = std::move(reason);
            }
            return Status::kRefused;
        }
    }
    // A follow-up may poke again, so the outer poke's state is saved here and put back at the end.
    // Without that, the outer poke would lose track of whether its own item was advised.
    Item* outerPoked = poked_;
    const bool outerAdvised = pokedAdvised_;
    poked_ = i;
    pokedAdvised_ = false;
    ++pokeDepth_;
    i->source = value;
    Publish(*i, false);
    if (i->followUp) {
        const FollowUp followUp = i->followUp;  // the follow-up may replace it
        followUp(value);
    }
    // With "7030" published, poking "7030" makes Publish return early, so the value is sent here.
    // Poking "7040" is sent by Publish, which sets pokedAdvised_, and is not repeated here.
    if (!pokedAdvised_ && sink_) {
        // The poke itself is news to the other links, changed or not.
        sink_(i->topic, i->name, i->published);
    }
    --pokeDepth_;
    poked_ = outerPoked;
    pokedAdvised_ = outerAdvised;
    return Status::kOk;
}

void LinkRegistry::SetSource(std::string_view topic, std::string_view item, std::string value) {
    if (Item* i = FindItem(topic, item); i != nullptr && i->system == SystemItem::kNone) {
        i->source = std::move(value);
    }
}

// Null for an unknown or a system item. Otherwise the pointer refers to the live text, which later
// pokes and SetSource calls change.
const std::string* LinkRegistry::Source(std::string_view topic, std::string_view item) const {
    const Item* i = FindItem(topic, item);
    return i != nullptr && i->system == SystemItem::kNone ? &i->source : nullptr;
}

const std::string* LinkRegistry::Published(std::string_view topic, std::string_view item) const {
    const Item* i = FindItem(topic, item);
    return i != nullptr && i->system == SystemItem::kNone ? &i->published : nullptr;
}

void LinkRegistry::Publish(Item& item, bool forced) {
    if (!forced && item.source == item.published) {
        return;
    }
    // Set before the sink runs, so a refresh started from the sink finds both texts equal and does
    // not send the value again.
    item.published = item.source;
    if (&item == poked_) {
        pokedAdvised_ = true;
    }
    if (sink_) {
        sink_(item.topic, item.name, item.published);
    }
}

// A mask of 12 takes groups 4 and 8 but not 16 (16 & 12 is 0); group 0 matches no mask. The sink
// must not add items meanwhile, because growing published_ would invalidate this loop.
void LinkRegistry::Refresh(unsigned mask) {
    for (Item* item : published_) {
        if ((item->group & mask) != 0) {
            Publish(*item, false);
        }
    }
}

void LinkRegistry::RefreshItem(std::string_view topic, std::string_view item, bool forced) {
    if (Item* i = FindItem(topic, item); i != nullptr && i->system == SystemItem::kNone) {
        Publish(*i, forced);
    }
}

// Replaces any earlier follow-up; an empty one removes it.
void LinkRegistry::SetFollowUp(std::string_view topic, std::string_view item, FollowUp followUp) {
    if (Item* i = FindItem(topic, item); i != nullptr && i->system == SystemItem::kNone) {
        i->followUp = std::move(followUp);
    }
}

// Blocks only Poke; SetSource and the refreshes still change the item.
void LinkRegistry::SetReadOnly(std::string_view topic, std::string_view item) {
    if (Item* i = FindItem(topic, item); i != nullptr && i->system == SystemItem::kNone) {
        i->readOnly = true;
    }
}

void LinkRegistry::SetPokeGuard(std::string_view topic, std::string_view item, PokeGuard guard) {
    if (Item* i = FindItem(topic, item); i != nullptr && i->system == SystemItem::kNone) {
        i->guard = std::move(guard);
    }
}

}  // namespace varkona
