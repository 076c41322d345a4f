#pragma once
// What a screen reader finds of this process over the real accessibility bus: every element of
// its windows, in reading order, with role, name, description and the label that names it.
// Asked from another thread while this one answers for the widgets.
#include <QString>
#include <atspi/atspi.h>
#include <chrono>
#include <functional>
#include <future>
#include <unistd.h>
#include <vector>

#include "support/EventLoop.h"

struct AccessibleElement {
    QString role, name, description;
    QString labelledBy;  // the name of the element a labelled-by relation points to, if any
    int depth = 0;
};

namespace screen_reader_detail {

inline QString taken(gchar* text) {
    const QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

inline QString labelledBy(AtspiAccessible* node) {
    GArray* relations = atspi_accessible_get_relation_set(node, nullptr);
    QString label;
    for (guint i = 0; relations && i < relations->len && label.isEmpty(); ++i) {
        AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY &&
            atspi_relation_get_n_targets(relation) > 0) {
            AtspiAccessible* target = atspi_relation_get_target(relation, 0);
            label = taken(atspi_accessible_get_name(target, nullptr));
            g_object_unref(target);
        }
    }
    if (relations) {
        for (guint i = 0; i < relations->len; ++i) g_object_unref(g_array_index(relations, AtspiRelation*, i));
        g_array_free(relations, TRUE);
    }
    return label;
}

}  // namespace screen_reader_detail

inline std::vector<AccessibleElement> screenReaderView() {
    auto found = std::async(std::launch::async, [] {
        using namespace screen_reader_detail;
        atspi_init();
        atspi_set_timeout(2000, 2000);
        std::vector<AccessibleElement> elements;
        const std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* node, int depth) {
            elements.push_back({taken(atspi_accessible_get_role_name(node, nullptr)),
                                taken(atspi_accessible_get_name(node, nullptr)),
                                taken(atspi_accessible_get_description(node, nullptr)), labelledBy(node), depth});
            const int children = depth > 40 ? 0 : atspi_accessible_get_child_count(node, nullptr);
            for (int i = 0; i < children; ++i) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
                if (!child) continue;
                walk(child, depth + 1);
                g_object_unref(child);
            }
        };
        AtspiAccessible* desktop = atspi_get_desktop(0);
        for (int i = 0; i < atspi_accessible_get_child_count(desktop, nullptr); ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (!app) continue;
            if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(getpid())) walk(app, 0);
            g_object_unref(app);
        }
        g_object_unref(desktop);
        return elements;
    });
    spinUntil([&] { return found.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return found.get();
}

// The elements named so, in reading order.
inline std::vector<AccessibleElement> named(const std::vector<AccessibleElement>& elements, const QString& name) {
    std::vector<AccessibleElement> hits;
    for (const AccessibleElement& e : elements)
        if (e.name == name) hits.push_back(e);
    return hits;
}

// The position in reading order of the first element named so, or -1.
inline int readingIndex(const std::vector<AccessibleElement>& elements, const QString& name) {
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].name == name) return static_cast<int>(i);
    return -1;
}
