"""Tests of the substitute host, run against the real server over loopback."""
