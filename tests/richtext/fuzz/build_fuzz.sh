#!/bin/sh
# Builds the RTF fuzzer with clang's libFuzzer and runs it.
#   tests/richtext/fuzz/build_fuzz.sh [seconds]      (default 900)
# Needs clang and libclang-rt-14-dev (apt-get install -y clang libclang-rt-14-dev).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=${FUZZ_WORK:-/tmp/qvr-rtf-fuzz}
mkdir -p "$work/corpus" "$work/artifacts"
cp "$root"/tests/richtext/fixtures/*.rtf "$work/corpus/"
[ -d "$root/tests/richtext/fixtures/fuzz" ] && cp "$root"/tests/richtext/fixtures/fuzz/* "$work/corpus/" 2>/dev/null || true
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" -I"$root/tests" -DQVR_TEST_SOURCE_DIR="\"$root/tests\"" "$here/rtf_fuzz.cpp" \
    "$root/richtext/rtf_reader.cpp" "$root/richtext/rtf_writer.cpp" "$root/richtext/code_page.cpp" \
    "$root/richtext/document_properties.cpp" \
    $(pkg-config --cflags --libs Qt6Gui) -o "$work/rtf_fuzz"
cd "$work"
ASAN_OPTIONS=detect_leaks=0 ./rtf_fuzz -max_total_time="${1:-900}" -timeout=10 -rss_limit_mb=2048 \
    -max_len="${FUZZ_MAX_LEN:-65536}" -dict="$here/rtf.dict" -artifact_prefix="$work/artifacts/" -print_final_stats=1 corpus
