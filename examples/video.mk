# Renders the frames by the rules of rules.new (the makefile that Korvel
# makes from rules.bat) and joins them, in their order there, into one MP4
# video with ffmpeg: H.264 in yuv420p, which every player shows (the width
# and height must be even). The frames are read from a list (ffmpeg's
# concat input), so a run that left frames out leaves no gap to fill.
#
#   make -j"$(nproc)" -f video.mk FPS=12
#
# RULES: the per-frame makefile; FPS: frames per second; VIDEO: the video.
RULES = rules.new
FPS = 24
VIDEO = video.mp4

.DEFAULT_GOAL := $(VIDEO)
include $(RULES)

$(VIDEO): $(FRAMES) $(RULES)
	printf "file '%s'\n" $(FRAMES) >$(VIDEO).txt
	ffmpeg -loglevel error -y -f concat -safe 0 -r $(FPS) -i $(VIDEO).txt \
	  -c:v libx264 -pix_fmt yuv420p $@
