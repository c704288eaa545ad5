/*
 * Checks the framework's exception types: a function-not-found error keeps both names and puts
 * each in its message, a runtime error's number and message can be changed after construction, and
 * CheckedCast returns the same pointer when the object has the asked type, passes null through,
 * and throws IllegalCastException on a mismatch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/Dictionary.h"
#include "cfobjects/framework/FunctionNotFoundException.h"
#include "cfobjects/framework/IllegalCastException.h"

TEST(Errors, FunctionNotFoundNamesFunctionAndLibrary) {
    try {
        throw fw::FunctionNotFoundException("CFHash", "Carbon.framework");
    } catch (const fw::RuntimeException& e) {
        // A dynamic_cast on a reference throws std::bad_cast when the caught object is not really
        // a FunctionNotFoundException, so the test fails instead of reading the wrong fields.
        const auto& notFound = dynamic_cast<const fw::FunctionNotFoundException&>(e);
        EXPECT_EQ(notFound.FunctionName(), "CFHash");
        EXPECT_EQ(notFound.LibraryName(), "Carbon.framework");
        EXPECT_NE(e.Message().find("CFHash"), std::string::npos);
        EXPECT_NE(e.Message().find("Carbon.framework"), std::string::npos);
    }
}

TEST(Errors, RuntimeErrorCarriesNumberAndMessage) {
    fw::RuntimeException e("boom", -43);
    EXPECT_EQ(e.ErrorNumber(), -43);
    EXPECT_STREQ(e.what(), "boom");
    e.SetMessage("");
    e.SetErrorNumber(5);
    EXPECT_EQ(e.ErrorNumber(), 5);
    EXPECT_STRNE(e.what(), "");  // says what kind of error it is
}

TEST(Errors, CheckedCasts) {
    std::shared_ptr<fw::Object> buffer = fw::ByteBuffer::Create(1);
    std::shared_ptr<fw::Object> dictionary = std::make_shared<fw::Dictionary>();
    EXPECT_EQ(fw::CheckedCast<fw::ByteBuffer>(buffer), buffer);
    EXPECT_EQ(fw::CheckedCast<fw::Dictionary>(std::shared_ptr<fw::Object>()), nullptr);
    EXPECT_EQ(fw::CheckedCast<fw::Object>(dictionary), dictionary);
    EXPECT_THROW(fw::CheckedCast<fw::ByteBuffer>(dictionary), fw::IllegalCastException);
}
