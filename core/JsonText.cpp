#include "JsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>

Json::Value ParseJson(const std::string& text)
{
    // The classic reader keeps the partial value on a syntax error, which is
    // what callers rely on; its success flag is deliberately not looked at.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    Json::Reader reader;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    Json::Value root;
    try {
        reader.parse(text, root, true);
    } catch (const std::exception&) {
        // Nesting deeper than the reader's stack limit throws.
        return Json::Value();
    }
    return root;
}

static const Json::StreamWriterBuilder& CompactWriterFactory()
{
    // Only read after construction: each call makes its own writer from it.
    static const Json::StreamWriterBuilder factory = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["commentStyle"] = "None";
        // The older compact writer escapes every non-ASCII character.
        b["emitUTF8"] = true;
        return b;
    }();
    return factory;
}

std::string WriteJson(const Json::Value& value)
{
    std::string text = Json::writeString(CompactWriterFactory(), value);
    text += '\n';
    return text;
}

std::string MessageText(const std::string& text)
{
    Json::Value message(Json::objectValue);
    message["message"] = text;
    return WriteJson(message);
}

Json::Value JsonArrayInsertAt(const Json::Value& array, int index, const Json::Value& value)
{
    if (!array.isNull() && !array.isArray())
        return array;
    Json::Value result(Json::arrayValue);
    if (array.empty()) {
        result.append(value);
        return result;
    }
    const int size = static_cast<int>(array.size());
    for (int i = 0; i < size; ++i) {
        if (i == index)
            result.append(value);
        result.append(array[i]);
    }
    if (index >= size)
        result.append(value);
    return result;
}

Json::Value JsonArrayRemoveAt(const Json::Value& array, int index)
{
    if (!array.isNull() && !array.isArray())
        return array;
    Json::Value result(Json::arrayValue);
    const int size = static_cast<int>(array.size());
    for (int i = 0; i < size; ++i) {
        if (i != index)
            result.append(array[i]);
    }
    return result;
}
