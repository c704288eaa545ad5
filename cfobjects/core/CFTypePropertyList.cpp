// CFType's property-list operations: reading a list from text or a file.
#include <memory>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/FileItem.h"
#include "cfobjects/framework/NilObjectException.h"

namespace CoreFoundation {

std::shared_ptr<CFPropertyList> CFType::CreateFromPListString(const fw::Text& text, std::int64_t mutability) {
    fw::Text ignored;
    return NewCFPropertyList(text, mutability, ignored);
}

std::shared_ptr<CFPropertyList> CFType::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file,
                                                            std::int64_t mutability) {
    if (!file) throw fw::NilObjectException();
    // The file is read whole and let go of before the bytes are parsed.
    const fw::Text bytes = file->ReadAll();
    return CreateFromPListString(bytes, mutability);
}

}  // namespace CoreFoundation
