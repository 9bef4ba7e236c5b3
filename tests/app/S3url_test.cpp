#include "app/commands/S3url.h"

#include <gtest/gtest.h>

// The worked example of the storage service's query-string authentication.
TEST(S3url, SignsTheDocumentedExample) {
    const QByteArray url = S3url::signedUrl("johnsmith", "photos/puppy.jpg", "AKIAIOSFODNN7EXAMPLE",
                                            "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", 1175139620);
    EXPECT_EQ(url, "https://johnsmith.s3.amazonaws.com/photos/puppy.jpg"
                   "?Signature=NpgCjnDzrM%2BWFzoENXmpNDUsSn8%3D&Expires=1175139620"
                   "&AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE");
}

TEST(S3url, EmptyBucketSignsTheKeyAloneAndLeavesTheHostBare) {
    const QByteArray withBucket = S3url::signedUrl("b", "k", "A", "s", 100);
    const QByteArray noBucket = S3url::signedUrl("", "k", "A", "s", 100);
    EXPECT_TRUE(noBucket.startsWith("https://s3.amazonaws.com/k?Signature="));
    EXPECT_NE(withBucket.mid(withBucket.indexOf('?')), noBucket.mid(noBucket.indexOf('?')));
}

TEST(S3url, KeysArePercentEncodedKeepingSlashes) {
    const QByteArray url = S3url::signedUrl("b", "dir one/file+x.vcf", "A K", "s", 100);
    EXPECT_TRUE(url.startsWith("https://b.s3.amazonaws.com/dir%20one/file%2Bx.vcf?"));
    EXPECT_TRUE(url.endsWith("&AWSAccessKeyId=A%20K"));
}
