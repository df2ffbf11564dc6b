#!/bin/bash
# Time-control and engine-setting commands typed at the console: every reply, in order.
source "$(dirname "$0")/../fixtures/a_common.sh"

dir=$(new_dir settings)
run_in "$dir" "$FIXTURES/a_settings.in"
expect_clean_exit "$dir" "settings script"
after_banner "$dir/out.txt" >"$dir/replies.txt"
expect_same "$FIXTURES/a_settings.expected" "$dir/replies.txt" "settings replies"
echo "PASS"
