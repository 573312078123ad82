#include "framework/FileIO/zCFPath.h"

namespace {

const zCString& Separators() {
    static const zCString slash(u"/");
    return slash;
}

}  // namespace

zCFPath::zCFPath(const zCString& text, uint32_t fileType) : text_(text), fileType_(fileType) {}

zResult zCFPath::SetPath(const zCString& text) {
    return text_.Assign(text);
}

int32_t zCFPath::IsValid() const {
    return text_.Length() > 0;
}

zCString zCFPath::GetPathString() const {
    return zCString(text_);
}

int32_t zCFPath::NameStart() const {
    return text_.FindLastOf(Separators()) + 1;
}

int32_t zCFPath::ExtensionStart() const {
    int32_t name = NameStart();
    for (int32_t i = text_.Length() - 1; i > name; --i) {
        if (text_[i] == u'.') return i;
    }
    return -1;
}

zCString zCFPath::GetFolderPath() const {
    int32_t name = NameStart();
    return name == 0 ? zCString(u"") : text_.Left(name);
}

zCString zCFPath::GetFileName() const {
    return text_.Mid(NameStart());
}

zCString zCFPath::GetNameWithoutExtension() const {
    int32_t name = NameStart();
    int32_t dot = ExtensionStart();
    return dot < 0 ? text_.Mid(name) : text_.Mid(name, dot - name);
}

zCString zCFPath::GetExtension() const {
    int32_t dot = ExtensionStart();
    return dot < 0 ? zCString(u"") : text_.Mid(dot);
}
