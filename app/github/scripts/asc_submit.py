import os, sys, time, base64, jwt, requests

# Submits the build this run uploaded for App Store review: attaches it to the editable version,
# sets the release type and phased release, then creates and sends the review submission.

API = os.environ.get("ASC_API_BASE", "https://api.appstoreconnect.apple.com").rstrip("/") + "/v1"
EDITABLE_STATES = "PREPARE_FOR_SUBMISSION,DEVELOPER_REJECTED,REJECTED,METADATA_REJECTED"
POLL_ATTEMPTS = 40
POLL_PAUSE = int(os.environ.get("ASC_POLL_PAUSE", "30"))

KEY_ID = os.environ["ASC_KEY_ID"]
ISSUER_ID = os.environ["ASC_ISSUER_ID"]
KEY = base64.b64decode(os.environ["ASC_KEY_B64"]).decode("utf-8")
BUNDLE_ID = os.environ.get("BUNDLE_ID", "").strip()
PLATFORM = os.environ.get("ASC_PLATFORM", "").strip() or "IOS"
BUILD_NUMBER = os.environ.get("BUILD_NUMBER", "").strip()


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def token():
    now = int(time.time())
    claims = {"iss": ISSUER_ID, "iat": now, "exp": now + 1200, "aud": "appstoreconnect-v1"}
    return jwt.encode(claims, KEY, algorithm="ES256", headers={"kid": KEY_ID, "typ": "JWT"})


def call(method, path, params=None, body=None, check=True):
    response = requests.request(method, API + path, params=params, json=body, timeout=60,
                                headers={"Authorization": "Bearer " + token(), "Content-Type": "application/json"})
    if not check:
        return response
    if response.status_code >= 300:
        fail("App Store Connect API error %s: %s" % (response.status_code, response.text))
    return response.json().get("data") if response.content else None


def uploaded_build(app_id):
    # Only the build this run uploaded counts: the app may hold other processed builds.
    for _ in range(POLL_ATTEMPTS):
        builds = call("GET", "/builds", {
            "filter[app]": app_id,
            "filter[processingState]": "VALID",
            "filter[preReleaseVersion.platform]": PLATFORM,
            "filter[version]": BUILD_NUMBER,
            "limit": 200,
        }) or []
        for build in builds:
            if build.get("attributes", {}).get("version") == BUILD_NUMBER:
                return build["id"]
        time.sleep(POLL_PAUSE)
    return None


if not BUNDLE_ID:
    fail("BUNDLE_ID is empty — set the bundle id on the release target to auto-submit.")
if not BUILD_NUMBER:
    fail("BUILD_NUMBER is empty: the uploaded build's number is not known.")

apps = call("GET", "/apps", {"filter[bundleId]": BUNDLE_ID}) or []
if not apps:
    fail("No App Store Connect app found for bundle id " + BUNDLE_ID)
app_id = apps[0]["id"]

versions = call("GET", "/apps/%s/appStoreVersions" % app_id, {
    "filter[platform]": PLATFORM,
    "filter[appStoreState]": EDITABLE_STATES,
    "limit": 1,
}) or []
if not versions:
    fail("No editable App Store version found. Create the version (with metadata) in App Store Connect first.")
version_id = versions[0]["id"]

build_id = uploaded_build(app_id)
if build_id is None:
    fail("Uploaded build did not finish processing in time.")
call("PATCH", "/appStoreVersions/%s" % version_id, body={"data": {
    "type": "appStoreVersions", "id": version_id,
    "relationships": {"build": {"data": {"type": "builds", "id": build_id}}},
}})

release_type = os.environ.get("RELEASE_TYPE", "").strip().upper()
release_date = os.environ.get("RELEASE_DATE", "").strip()
if release_type in ("MANUAL", "AFTER_APPROVAL", "SCHEDULED"):
    attributes = {"releaseType": release_type}
    if release_type == "SCHEDULED":
        if not release_date:
            fail("A scheduled release needs a date. Pick one in the app and release again.")
        attributes["earliestReleaseDate"] = release_date
    call("PATCH", "/appStoreVersions/%s" % version_id, body={"data": {
        "type": "appStoreVersions", "id": version_id, "attributes": attributes,
    }})
    print("Release type: " + release_type + (" at " + release_date if release_date else ""))

if os.environ.get("PHASED", "").strip().lower() == "true":
    response = call("POST", "/appStoreVersionPhasedReleases", body={"data": {
        "type": "appStoreVersionPhasedReleases",
        "attributes": {"phasedReleaseState": "INACTIVE"},
        "relationships": {"appStoreVersion": {"data": {"type": "appStoreVersions", "id": version_id}}},
    }}, check=False)
    if response.status_code < 300:
        print("Phased release is on.")
    elif response.status_code == 409:
        print("Phased release was already on for this version.")
    else:
        print("Could not turn on phased release (%s): %s" % (response.status_code, response.text))
        print("The release continues. Switch it on in App Store Connect if you still want it.")

submission = call("POST", "/reviewSubmissions", body={"data": {
    "type": "reviewSubmissions",
    "attributes": {"platform": PLATFORM},
    "relationships": {"app": {"data": {"type": "apps", "id": app_id}}},
}})
submission_id = submission["id"]
call("POST", "/reviewSubmissionItems", body={"data": {
    "type": "reviewSubmissionItems",
    "relationships": {
        "reviewSubmission": {"data": {"type": "reviewSubmissions", "id": submission_id}},
        "appStoreVersion": {"data": {"type": "appStoreVersions", "id": version_id}},
    },
}})
call("PATCH", "/reviewSubmissions/%s" % submission_id, body={"data": {
    "type": "reviewSubmissions", "id": submission_id, "attributes": {"submitted": True},
}})
print("Submitted for App Store review.")
sys.exit(0)
