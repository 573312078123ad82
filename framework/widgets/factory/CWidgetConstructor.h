#pragma once
// The widget factory: turns a widget class tag into a widget of that class loaded from
// its record, by id or by name, and adds it to a parent. Ten class tags can be made
// this way; each class's library installs its creation functions for its tag ('wdgt'
// is installed from the start). Other widget classes are built only by code that names
// them.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CWidget;
class zCResourceDirectory;
class zCStream;
class zCString;

// A class's pair of creation functions: a new widget loaded from its record, or null.
struct CWidgetCreators {
    CWidget* (*fromRes)(uint32_t id, zCStream* file, zCResourceDirectory* directory) = nullptr;
    CWidget* (*fromResByName)(const zCString& name, zCStream* file, zCResourceDirectory* directory) = nullptr;
};

class CWidgetConstructor {
public:
    // A null file is the application's system resource file. Null, after one report,
    // when the tag cannot be made, the class cannot load the record, or the parent
    // cannot take the widget (the widget is then deleted).
    CWidget* CreateFromRes(uint32_t id, uint32_t tag, CWidget* parent, zCStream* file);
    CWidget* CreateFromResByName(const zCString& name, uint32_t tag, CWidget* parent, zCStream* file);
    // Finds the first record of that name, whatever its type, and builds it without a
    // parent; null without a report when no record has the name.
    CWidget* CreateByName(const zCString& name, zCStream* file);

    // Installs the creation functions of one of the ten tags and hands back the ones
    // replaced (empty ones make the tag unmakeable again); kBadParameter for any other
    // tag.
    [[nodiscard]] static zResult SetCreators(uint32_t tag, const CWidgetCreators& creators,
                                             CWidgetCreators* replaced = nullptr);
    // The tag's kind name in the factory's messages ("imwidget"); null for a tag the
    // factory does not know.
    static const char* KindName(uint32_t tag);
    // 1 when the tag is one of the ten and its class is installed.
    static int32_t CanCreate(uint32_t tag);
};
